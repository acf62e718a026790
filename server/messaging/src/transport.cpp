// Reliable datagrams on the server's UDP socket.
#include "transport.h"

#include "log.h"

#include <sys/socket.h>

namespace {
// A peer without a session and without traffic is forgotten after this long.
constexpr uint32_t kIdlePeerMs = 120000;
// Peers are capped, so that made-up source addresses cannot fill memory (about 200 bytes each).
constexpr size_t kMaxPeers = 250000;
// Caps the synchronous reads in one drain() call; past 256, control goes back to the event loop
// through the next async_receive_from, so other handlers on the same io_context get a turn.
constexpr int kDrainBatch = 256;
} // namespace

uint64_t peerKey(const asio::ip::udp::endpoint& e) {
    return ((uint64_t)e.address().to_v4().to_uint() << 16) | e.port();
}

uint32_t peerIPv4(const asio::ip::udp::endpoint& e) {
    auto bytes = e.address().to_v4().to_bytes();
    uint32_t v;
    memcpy(&v, bytes.data(), 4);
    return v;
}

Transport::Transport(asio::io_context& io, const asio::ip::udp::endpoint& listen,
                     ServerClock& clock, Handler& handler, Counters& counters)
    : socket_(io), clock_(clock), handler_(handler), counters_(counters),
      random_((unsigned)std::random_device()()) {
    socket_.open(listen.protocol());
    socket_.set_option(asio::socket_base::receive_buffer_size(8 << 20));
    socket_.set_option(asio::socket_base::send_buffer_size(8 << 20));
    // Where allowed (a privileged server), a receive buffer beyond the system's default cap rides
    // out the moments the process is not scheduled; elsewhere the capped size above stays.
    int force = 32 << 20;
    setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVBUFFORCE, &force, sizeof force);
    socket_.bind(listen);
    socket_.non_blocking(true);
}

void Transport::start() { receive(); }

// Closing cancels the outstanding receive, and its handler then sees operation_aborted and does
// not post another; the error is ignored, so stopping twice does no harm.
void Transport::stop() {
    asio::error_code ignored;
    socket_.close(ignored);
}

void Transport::receive() {
    socket_.async_receive_from(asio::buffer(buffer_), from_,
                               [this](const asio::error_code& error, size_t size) {
                                   if (error == asio::error::operation_aborted) return;
                                   if (!error) {
                                       onDatagram(size);
                                       drain();
                                   }
                                   // Posted again after success and after any error other than an
                                   // abort, so one failed receive does not end reception.
                                   receive();
                               });
}

// Shares buffer_ and from_ with the asynchronous receive; it is called only from that receive's
// handler, before receive() posts the next read, so the two never fill them at once.
void Transport::drain() {
    // What else is queued is read at once, without a trip through the event loop per datagram.
    for (int i = 0; i < kDrainBatch && socket_.is_open(); i++) {
        asio::error_code error;
        size_t size = socket_.receive_from(asio::buffer(buffer_), from_, 0, error);
        // Any error ends the batch, including would_block when the queue is empty; the async
        // receive posted next takes over.
        if (error) return;
        onDatagram(size);
    }
}

Peer* Transport::find(uint64_t key) {
    auto it = peers_.find(key);
    return it == peers_.end() ? nullptr : it->second.get();
}

size_t Transport::pendingCount() const {
    size_t n = 0;
    for (auto& w : waiting_) {
        auto it = peers_.find(w.first);
        if (it != peers_.end()) n += it->second->pending.size();
    }
    return n;
}

void Transport::onDatagram(size_t size) {
    counters_.received++;
    // Non-IPv4 senders are dropped before peerKey, whose to_v4() would throw; they count as
    // received but not as malformed.
    if (!from_.address().is_v4()) return;
    vekproto::CutFrame cut = vekproto::frameCut(buffer_, size);
    // A datagram carries exactly one frame; anything else is not ours.
    if (cut.result != vekproto::CutResult::Frame || cut.consumed != size) {
        counters_.malformed++;
        return;
    }
    uint64_t key = peerKey(from_);
    Peer* peer = find(key);
    if (!peer) {
        // With the table full, unknown addresses are dropped silently while peers already known
        // are still served.
        if (peers_.size() >= kMaxPeers) return;
        auto created = std::make_unique<Peer>();
        created->endpoint = from_;
        created->key = key;
        // A random start, so a client that kept its socket across a server restart does not
        // take our first datagrams for ones it has seen.
        created->sequence = vekproto::SequenceCounter((uint16_t)random_());
        peer = created.get();
        peers_.emplace(key, std::move(created));
    }
    peer->lastHeard = clock_.nowMs();
    if (cut.id == vekproto::kFrameAck) {
        if (cut.length < 2) {
            counters_.malformed++;
            return;
        }
        // Only the first pending frame with this number is released; an acknowledgement that
        // matches nothing, such as a repeated one, is ignored without being counted.
        uint16_t seq = vekproto::frameGet16(cut.body);
        for (auto it = peer->pending.begin(); it != peer->pending.end(); ++it)
            if (vekproto::frameSequence(it->frame.data()) == seq) {
                Pending done = std::move(*it);
                peer->pending.erase(it);
                if (peer->pending.empty()) waiting_.erase(key);
                acknowledge(*peer, done);
                break;
            }
        return;
    }
    if (cut.id == vekproto::kFrameRemoteClose) {
        handler_.onClose(*peer);
        return;
    }
    vekproto::SequencedBody body = vekproto::datagramSplit(cut.body, cut.length);
    if (!body.valid) {
        counters_.malformed++;
        return;
    }
    // The acknowledgement is a plain frame carrying the first two body bytes, the sequence number
    // as the client wrote it: sequence 500 comes back as f4 01.
    uint8_t ack[vekproto::kPlainHeader + 2];
    vekproto::frameWrite(ack, vekproto::kFrameAck, cut.body, 2, false);
    // Sent before the duplicate check, so a repeat whose first acknowledgement was lost is
    // acknowledged again and the client can stop retransmitting.
    sendRaw(*peer, ack, sizeof ack);
    if (vekproto::recentSeenOrRemember(peer->recent, body.sequence)) {
        counters_.duplicates++;
        return;
    }
    handler_.onPacket(*peer, cut.id, body.payload, body.size);
}

void Transport::acknowledge(Peer& peer, Pending& pending) {
    if (pending.mailboxId) handler_.onDelivered(peer, pending.mailboxId);
}

// A failed send is only logged and not counted; a reliable frame stays in pending and goes out
// again on a later tick.
void Transport::sendRaw(Peer& peer, const uint8_t* frame, size_t size) {
    asio::error_code error;
    socket_.send_to(asio::buffer(frame, size), peer.endpoint, 0, error);
    if (error)
        LOG_DEBUG("send to %s:%u failed: %s", peer.endpoint.address().to_string().c_str(),
                  peer.endpoint.port(), error.message().c_str());
    else
        counters_.sent++;
}

void Transport::send(Peer& peer, uint16_t id, const void* data, size_t size, int64_t mailboxId) {
    size_t total = vekproto::frameSize(size, true);
    if (!total) {
        LOG_ERROR("packet %u of %zu bytes is too large to send", id, size);
        return;
    }
    Pending pending{std::vector<uint8_t>(total), clock_.nowMs(), 0, mailboxId};
    // Each reliable send takes the peer's next number, so one peer's numbers stay consecutive
    // whatever other peers are sent.
    vekproto::frameWrite(pending.frame.data(), id, data, size, true, peer.sequence.next());
    sendRaw(peer, pending.frame.data(), total);
    peer.pending.push_back(std::move(pending));
    waiting_[peer.key] = true;
}

void Transport::tick() {
    uint32_t now = clock_.nowMs();
    std::vector<uint64_t> gaveUp;
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        Peer* peer = find(it->first);
        if (!peer || peer->pending.empty()) {
            it = waiting_.erase(it);
            continue;
        }
        for (Pending& p : peer->pending) {
            vekproto::ResendAction action = vekproto::resendStep(now, p.lastSent, p.resends);
            if (action == vekproto::ResendAction::GiveUp) {
                // Handled after the walk, because clearing the peer and erasing its waiting_ entry
                // here, or a send() from the handler inserting into waiting_, would invalidate the
                // iterator.
                gaveUp.push_back(peer->key);
                break;
            }
            if (action == vekproto::ResendAction::Resend) {
                p.lastSent = now;
                counters_.retransmits++;
                sendRaw(*peer, p.frame.data(), p.frame.size());
            }
        }
        ++it;
    }
    for (uint64_t key : gaveUp) {
        Peer* peer = find(key);
        if (!peer) continue;
        counters_.givenUp++;
        // The dropped frames never reach acknowledge(), so no onDelivered fires for the stored
        // packets they carried.
        peer->pending.clear();
        waiting_.erase(key);
        handler_.onGiveUp(*peer);
    }
    for (auto it = peers_.begin(); it != peers_.end();) {
        Peer& p = *it->second;
        // Only peers with no session, nothing pending and no log-in under way are forgotten. The
        // unsigned subtraction holds across clock wrap: lastHeard 5000 and now 130000 give 125000,
        // which is over 120000, so the peer goes. Erasing destroys the Peer itself.
        bool idle = p.uid == 0 && p.pending.empty() && !p.loginBusy &&
                    now - p.lastHeard > kIdlePeerMs;
        it = idle ? peers_.erase(it) : std::next(it);
    }
}
