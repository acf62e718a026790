// A cursor over one datagram: every read checks what is left and fails, leaving the cursor where
// it was, rather than step past the end.
#pragma once

#include <windows.h>

#include <string.h>

#include <string_view>

namespace gq {

class Reader {
public:
    Reader(const BYTE* pData, int nLen, int nStart = 0)
        : p_(pData), n_(nLen > 0 ? (size_t)nLen : 0), pos_(nStart > 0 ? (size_t)nStart : 0) {
        if (pos_ > n_) pos_ = n_;
    }
    size_t left() const { return n_ - pos_; }
    size_t pos() const { return pos_; }
    bool skip(size_t count) {
        if (count > left()) return false;
        pos_ += count;
        return true;
    }
    bool byte(BYTE& out) {
        if (left() < 1) return false;
        out = p_[pos_++];
        return true;
    }
    bool u16le(WORD& out) {
        if (left() < 2) return false;
        out = (WORD)(p_[pos_] | p_[pos_ + 1] << 8);
        pos_ += 2;
        return true;
    }
    bool u16be(WORD& out) {
        if (left() < 2) return false;
        out = (WORD)(p_[pos_] << 8 | p_[pos_ + 1]);
        pos_ += 2;
        return true;
    }
    // A fixed-layout record of the protocol headers, copied out whole.
    template <class Record>
    bool record(Record& out) {
        if (left() < sizeof out) return false;
        memcpy(&out, p_ + pos_, sizeof out);
        pos_ += sizeof out;
        return true;
    }
    // A zero-terminated text; one that runs to the end of the datagram unterminated fails.
    bool text(std::string_view& out) {
        const void* end = memchr(p_ + pos_, 0, left());
        if (!end) return false;
        size_t len = (size_t)((const BYTE*)end - (p_ + pos_));
        out = std::string_view((const char*)p_ + pos_, len);
        pos_ += len + 1;
        return true;
    }
    // A short string: a length byte below 128, then that many bytes.
    bool shortText(std::string_view& out) {
        if (left() < 1 || p_[pos_] >= 128 || left() - 1 < p_[pos_]) return false;
        size_t len = p_[pos_];
        out = std::string_view((const char*)p_ + pos_ + 1, len);
        pos_ += len + 1;
        return true;
    }
    BYTE at(size_t offset) const { return offset < n_ ? p_[offset] : 0; }

private:
    const BYTE* p_;
    size_t n_;
    size_t pos_;
};

} // namespace gq
