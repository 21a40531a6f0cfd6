/*
 * Turns a Picture into the bytes of a PNG or BMP file in memory and writes such bytes to disk. The
 * PNG path first lays out the filtered rows, wraps them in an uncompressed zlib stream and then
 * frames that as checksummed chunks. Both encoders read width * height * 3 bytes from rgb without
 * checking its size, so the caller must fill it completely.
 */
#include "picture.h"

#include <cstdio>

namespace {

uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0)
{
    static uint32_t table[256];
    // Entry 0 is 0 even in a finished table, so entry 1 tells whether the table has been built.
    if (table[1] == 0)
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
    crc = ~crc;
    for (size_t i = 0; i < size; ++i)
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

void put32be(std::vector<uint8_t>& out, uint32_t v)
{
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}
void put16le(std::vector<uint8_t>& out, uint16_t v)
{
    out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8)});
}

// The length counts only the data, while the CRC covers the type and the data. IEND, for example,
// has length 0 and a CRC over its four letters. `type` must point to at least four characters.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    put32be(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32be(out, crc32(out.data() + start, out.size() - start));
}

}  // namespace

std::vector<uint8_t> encode_png(const Picture& p)
{
    std::vector<uint8_t> raw;  // filter byte 0, then the row
    raw.reserve(size_t(p.height) * (p.width * 3 + 1));
    for (int y = 0; y < p.height; ++y) {
        raw.push_back(0);
        const uint8_t* row = p.rgb.data() + size_t(y) * p.width * 3;
        raw.insert(raw.end(), row, row + p.width * 3);
    }
    std::vector<uint8_t> z{0x78, 0x01};
    size_t pos = 0;
    // A stored block holds at most 65535 bytes: 100000 raw bytes become blocks of 65535 and 34465,
    // and only the second is marked final. The loop runs at least once because even an empty
    // stream needs a final block.
    do {
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        z.push_back(pos + n == raw.size() ? 1 : 0);  // BFINAL, BTYPE 00 (stored)
        put16le(z, uint16_t(n));
        // Each stored block repeats its length as a one's complement, which decoders check.
        put16le(z, uint16_t(~n));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // Adler-32 over the uncompressed bytes. It is stored big-endian, unlike the block lengths. A
    // single byte 1 gives a = 2 and b = 2, stored as 00 02 00 02.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    put32be(z, (b << 16) | a);

    std::vector<uint8_t> out{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> header;
    put32be(header, p.width);
    put32be(header, p.height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter set, no interlace
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    return out;
}

std::vector<uint8_t> encode_bmp(const Picture& p)
{
    // Written into its final size: GCC 12 warns falsely (-Wstringop-overflow)
    // on a vector grown from two bytes by inserts.
    uint32_t pixels = uint32_t(p.width) * p.height * 4;
    std::vector<uint8_t> out(14 + 40 + size_t(pixels));
    uint8_t* at = out.data();
    // Writes little-endian and moves `at` without a bounds check, so the header fields must add up
    // to exactly 54 bytes.
    auto put = [&at](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            *at++ = uint8_t(v >> (8 * i));
    };
    *at++ = 'B';
    *at++ = 'M';
    put(14 + 40 + pixels, 4);
    put(0, 4);
    put(14 + 40, 4);
    put(40, 4);
    put(p.width, 4);
    put(uint32_t(-p.height), 4);  // negative: top row first
    put(1, 2);
    put(32, 2);
    put(0, 4);  // BI_RGB
    put(pixels, 4);
    put(2835, 4);
    put(2835, 4);
    put(0, 4);
    put(0, 4);
    // BMP wants blue, green, red. At four bytes a pixel the rows are already multiples of four and
    // need no padding.
    for (size_t i = 0; i < size_t(p.width) * p.height; ++i) {
        *at++ = p.rgb[i * 3 + 2];
        *at++ = p.rgb[i * 3 + 1];
        *at++ = p.rgb[i * 3];
        *at++ = 255;
    }
    return out;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that it runs even after a short write; it can also fail itself when
    // buffered bytes are flushed.
    return std::fclose(f) == 0 && ok;
}
