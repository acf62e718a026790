// The game types the engine speaks: code, default port, start request and reply family.
#include "query_internal.h"

namespace gq {

namespace {

// sizeof a literal counts its closing NUL, so subtracting one keeps any \x00 bytes written inside
// the literal as payload; "query\n\x00" is sent as 7 bytes.
#define REQ(text) text, (int)(sizeof text - 1)

// Entries with a null code are the master types. "\xFF" "c\n" is split so that the c is not read
// as another hex digit of the escape.
constexpr TypeInfo kTypes[] = {
    {GQ_QUAKE2, "Q2", 27910, Handler::KeyValue, REQ("\xFF\xFF\xFF\xFFstatus\n")},
    {GQ_HERETIC2, "HT2", 28910, Handler::KeyValue, REQ("\xFF\xFF\xFF\xFFstatus\n")},
    {GQ_QUAKE, "Q", 26000, Handler::Control, REQ("\x80\x00\x00\x0C\x02QUAKE\x00\x03")},
    {GQ_HEXEN2, "H2", 26900, Handler::Control, REQ("\x80\x00\x00\x0E\x02HEXENII\x00\x04")},
    {GQ_SIN, "SI", 22450, Handler::KeyValue, REQ("\xFF\xFF\xFF\xFFstatus\n")},
    {GQ_QUAKEWORLD, "QW", 27500, Handler::KeyValue, REQ("\xFF\xFF\xFF\xFFstatus\n")},
    {GQ_HEXENWORLD, "HW", 26950, Handler::KeyValue, REQ("\xFF\xFF\xFF\xFF\xFFstatus\n")},
    {GQ_UNREAL, "UR", 7778, Handler::Indexed, REQ("\\status\\")},
    {GQ_SHOGO, "SG", 27888, Handler::Indexed, REQ("\\status\\")},
    {GQ_HALFLIFE, "HL", 27015, Handler::Sequence, REQ("\xFF\xFF\xFF\xFFping\x00")},
    {GQ_BLOOD2, "B2", 21313, Handler::Indexed, REQ("\\status\\")},
    {GQ_TRIBES, "TRB", 28001, Handler::Tribes, REQ("\x60\x00\x00")},
    {GQ_MASTER_QUAKE2, nullptr, 27900, Handler::Master, REQ("query\n\x00")},
    {GQ_MASTER_HERETIC2, nullptr, 28900, Handler::Master, REQ("query\n\x00")},
    {GQ_MASTER_SIN, nullptr, 22440, Handler::Master, REQ("query\n\x00")},
    {GQ_MASTER_QUAKEWORLD, nullptr, 27000, Handler::Master,
     REQ("c\n\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00")},
    {GQ_MASTER_HEXENWORLD, nullptr, 26900, Handler::Master, REQ("\xFF" "c\n")},
    {GQ_MASTER_UNREAL, nullptr, 28900, Handler::Stream, REQ("\\status\\")},
    {GQ_MASTER_HALFLIFE, nullptr, 27010, Handler::Master, REQ("e\x00\x00\x00\x00")},
    {GQ_MASTER_TRIBES, nullptr, 28000, Handler::TribesMaster, REQ("\x10\x03\xFF\x00\x05\x00")},
};

#undef REQ

} // namespace

// Linear search; an unknown type gives null.
const TypeInfo* typeInfo(int nType) {
    for (const TypeInfo& info : kTypes)
        if (info.nType == nType) return &info;
    return nullptr;
}

} // namespace gq

// pInfo may be null to ask only whether the type is known. The last field is computed from the
// type number rather than stored in the table.
BOOL gGameQueryTypeInfo(int nType, GQ_TYPE_INFO* pInfo) {
    const gq::TypeInfo* info = gq::typeInfo(nType);
    if (!info) return FALSE;
    if (pInfo) *pInfo = {info->nType, info->szCode, info->wPort, nType > 10000};
    return TRUE;
}
