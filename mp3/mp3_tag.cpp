// The ID3v1 tag at the end of a file.
#include <cstring>

#include "mp3_file.h"
#include "mp3_internal.h"
#include "vekmp3.h"

namespace {

// Field offsets and widths inside the 128-byte block; the block starts with "TAG".
struct TagField {
    size_t offset;
    size_t width;
    size_t target; // offset of the text in VEK_MP3_TAG
};

constexpr TagField kFields[] = {
    {3, 30, offsetof(VEK_MP3_TAG, szTitle)},    {33, 30, offsetof(VEK_MP3_TAG, szArtist)},
    {63, 30, offsetof(VEK_MP3_TAG, szAlbum)},   {93, 4, offsetof(VEK_MP3_TAG, szYear)},
    {97, 30, offsetof(VEK_MP3_TAG, szComment)},
};
constexpr size_t kGenreOffset = 127;

// Copies a text field up to its first zero byte and drops the blanks that pad it.
void CopyField(const BYTE* block, const TagField& field, VEK_MP3_TAG* tag) {
    char* out = reinterpret_cast<char*>(tag) + field.target;
    size_t length = strnlen(reinterpret_cast<const char*>(block + field.offset), field.width);
    while (length > 0 && block[field.offset + length - 1] == ' ')
        --length;
    memcpy(out, block + field.offset, length);
    out[length] = '\0';
}

} // namespace

namespace vek::mp3 {

bool HasTagBlock(const BYTE* block) {
    return memcmp(block, "TAG", 3) == 0;
}

bool ReadTagBlock(InputFile& file, BYTE block[VEK_MP3_TAG_SIZE]) {
    DWORD size = file.Size();
    DWORD read = 0;
    if (size < VEK_MP3_TAG_SIZE) return false;
    if (!file.ReadAt(size - VEK_MP3_TAG_SIZE, block, VEK_MP3_TAG_SIZE, &read)) return false;
    return read == VEK_MP3_TAG_SIZE && HasTagBlock(block);
}

} // namespace vek::mp3

BOOL vekMP3TagGet(LPCSTR szPath, PVEK_MP3_TAG pTag) {
    if (!pTag) return FALSE;
    memset(pTag, 0, sizeof(*pTag));
    vek::mp3::InputFile file(szPath);
    BYTE block[VEK_MP3_TAG_SIZE];
    if (!vek::mp3::ReadTagBlock(file, block)) return FALSE;
    for (const TagField& field : kFields)
        CopyField(block, field, pTag);
    pTag->bGenre = block[kGenreOffset];
    return TRUE;
}

namespace vek::mp3 {

DWORD Id3v2TagSize(const BYTE* data, size_t size) {
    constexpr size_t kHeader = 10;
    constexpr BYTE kFooterFlag = 0x10;
    if (size < kHeader || memcmp(data, "ID3", 3) != 0) return 0;
    if (data[3] == 0xFF || data[4] == 0xFF) return 0;
    DWORD body = 0;
    for (int i = 6; i < 10; ++i) {
        if (data[i] & 0x80) return 0; // the size is seven bits a byte
        body = (body << 7) | data[i];
    }
    return kHeader + body + ((data[5] & kFooterFlag) ? kHeader : 0);
}

} // namespace vek::mp3
