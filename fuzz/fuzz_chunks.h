// Chunk sizes for targets that hand a stream over in pieces, as a socket or a file read would:
// a small generator seeded by the input, so that a finding replays exactly. Each size is picked
// up to one of the target's spans, chosen in turn by the generator.
#pragma once

#include <stddef.h>
#include <stdint.h>

template <size_t SpanCount>
class FuzzChunks {
public:
    FuzzChunks(uint8_t seed, const size_t (&spans)[SpanCount])
        : state_(seed * 2654435761u + 1), spans_(spans) {}

    size_t next() {
        state_ = state_ * 1103515245u + 12345u;
        size_t span = spans_[(state_ >> 16) % SpanCount];
        return 1 + (state_ >> 8) % span;
    }

private:
    uint32_t state_;
    const size_t (&spans_)[SpanCount];
};
