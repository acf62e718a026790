// The packet frame every framed conversation speaks: a 16-bit identifier, a 16-bit length and, on a
// reliable datagram, a 16-bit sequence number, all little-endian, followed by the payload.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace vekproto {

// Largest payload a frame carries; a length field above it is never accepted.
constexpr uint16_t kFrameMaxPayload = 2048;
// The peer announces that it closes the conversation; the payload is ignored.
constexpr uint16_t kFrameRemoteClose = 1605;
// Acknowledges one sequenced datagram; the payload is the 2-byte sequence number. Never sequenced.
constexpr uint16_t kFrameAck = 1620;
// The first sequence number a process hands out.
constexpr uint16_t kFrameFirstSequence = 1000;

#pragma pack(push, 1)
// The header of every frame. `length` counts the bytes after these four: the payload, plus the two
// sequence bytes when they are present.
struct FrameHeader {
    uint16_t id;
    uint16_t length;
};
// The header of a reliable datagram.
struct FrameSeqHeader {
    uint16_t id;
    uint16_t length;
    uint16_t sequence;
};
#pragma pack(pop)

static_assert(sizeof(FrameHeader) == 4, "frame header is 4 bytes");
static_assert(offsetof(FrameHeader, id) == 0 && offsetof(FrameHeader, length) == 2,
              "frame header layout");
static_assert(sizeof(FrameSeqHeader) == 6, "sequenced frame header is 6 bytes");
static_assert(offsetof(FrameSeqHeader, sequence) == 4, "sequence follows the length");

// Buffer that holds any complete plain frame.
constexpr size_t kFrameBufferSize = kFrameMaxPayload + sizeof(FrameHeader);

// Little-endian field access that does not depend on the host's byte order or alignment.
inline uint16_t frameGet16(const void* p) {
    const uint8_t* b = (const uint8_t*)p;
    return (uint16_t)(b[0] | (b[1] << 8));
}
inline void framePut16(void* p, uint16_t value) {
    uint8_t* b = (uint8_t*)p;
    b[0] = (uint8_t)(value & 0xff);
    b[1] = (uint8_t)(value >> 8);
}

} // namespace vekproto
