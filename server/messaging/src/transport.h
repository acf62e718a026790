// Reliable datagrams on the server's one UDP socket, with the shared codec: each datagram carries
// one frame, every sequenced frame is acknowledged, the last 21 sequence numbers of each peer
// suppress duplicates, and what the server sends reliably is retransmitted until acknowledged or
// given up. A peer is one address and port; a session is bound to it.
#pragma once

#include "clock.h"
#include "reliable.h"

#include <asio.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

struct Counters {
    uint64_t received = 0, sent = 0, malformed = 0, duplicates = 0, foreign = 0,
             unauthenticated = 0, rateLimited = 0, retransmits = 0, givenUp = 0, dbErrors = 0,
             loginsOk = 0, loginsFailed = 0;
};

struct Pending {
    std::vector<uint8_t> frame;
    uint32_t lastSent;
    uint32_t resends;
    int64_t mailboxId; // the stored packet this delivers, or 0
};

struct Peer {
    asio::ip::udp::endpoint endpoint;
    uint64_t key = 0;
    vekproto::RecentWindow recent;
    vekproto::SequenceCounter sequence; // ours towards this peer
    std::deque<Pending> pending;
    uint32_t lastHeard = 0;
    uint32_t uid = 0; // the session's user, 0 before log-in
    bool loginBusy = false;
};

uint64_t peerKey(const asio::ip::udp::endpoint& endpoint);
uint32_t peerIPv4(const asio::ip::udp::endpoint& endpoint); // network order as a value in memory

class Transport {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        virtual void onPacket(Peer& peer, uint16_t id, const uint8_t* data, size_t size) = 0;
        // The peer sent the frame layer's close.
        virtual void onClose(Peer& peer) = 0;
        // A reliable datagram went unacknowledged after its last retransmission.
        virtual void onGiveUp(Peer& peer) = 0;
        // The peer acknowledged a datagram that delivered a stored packet.
        virtual void onDelivered(Peer& peer, int64_t mailboxId) = 0;
    };

    Transport(asio::io_context& io, const asio::ip::udp::endpoint& listen, ServerClock& clock,
              Handler& handler, Counters& counters);
    uint16_t localPort() const { return socket_.local_endpoint().port(); }
    void start();
    void stop();

    // Sends a reliable datagram to the peer.
    void send(Peer& peer, uint16_t id, const void* data, size_t size, int64_t mailboxId = 0);
    // Retransmission and forgetting idle peers; run from the server's tick.
    void tick();
    Peer* find(uint64_t key);
    size_t peerCount() const { return peers_.size(); }
    size_t pendingCount() const;

private:
    void receive();
    void drain();
    void onDatagram(size_t size);
    void sendRaw(Peer& peer, const uint8_t* frame, size_t size);
    void acknowledge(Peer& peer, Pending& pending);

    asio::ip::udp::socket socket_;
    ServerClock& clock_;
    Handler& handler_;
    Counters& counters_;
    std::minstd_rand random_;
    asio::ip::udp::endpoint from_;
    uint8_t buffer_[vekproto::kMaxDatagram + 64];
    std::unordered_map<uint64_t, std::unique_ptr<Peer>> peers_;
    // Peers with reliable datagrams outstanding, so the tick need not walk everyone.
    std::unordered_map<uint64_t, bool> waiting_;
};
