// The simulated game's pure parts: scenario statements, its camera, the stage
// colours, the picture encoders and the JSON lines it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <windows.h>

#include "camera.h"
#include "json_line.h"
#include "picture.h"
#include "scenario.h"
#include "shaders.h"
#include "stage_geometry.h"
#include "support/simhost_harness.h"

namespace {

// File reader that refuses every path. BadStatementsAreRefusedWithAReason passes it, so
// scenario=missing.txt reaches the cannot-read error.
bool no_files(const std::string&, std::string&) { return false; }

// What scenario_file hands out for s.txt. A test that names scenario=s.txt must set this before it
// calls parse_ok.
std::string scenario_text;
bool scenario_file(const std::string& path, std::string& text)
{
    if (path != "s.txt")
        return false;
    text = scenario_text;
    return true;
}

// Reports a refused parse without stopping the test, because EXPECT_TRUE lets the function return;
// the caller then checks whatever the parser left in the Scenario.
Scenario parse_ok(const std::vector<std::string>& args)
{
    Scenario s;
    std::string error;
    EXPECT_TRUE(parse_scenario(args, s, error, scenario_file)) << error;
    return s;
}

TEST(Scenario, StartupKeysAndFrameZeroDefaults)
{
    Scenario s = parse_ok({"frames=5", "resolution=1920x1080", "msaa=4", "plugin=0", "rbr_rx=1",
                           "device_window=window", "fpu_preserve=1", "scene_weight=12"});
    EXPECT_EQ(s.frames, 5);
    EXPECT_EQ(s.scene_weight, 12);
    EXPECT_EQ(parse_ok({}).scene_weight, 1);
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.height, 1080);
    EXPECT_EQ(s.msaa, 4);
    EXPECT_FALSE(s.plugin);
    EXPECT_TRUE(s.rbr_rx);
    EXPECT_FALSE(s.device_window_null);
    EXPECT_TRUE(s.fpu_preserve);
    // One entry per frame. This is an ASSERT because the lines below index entries 0, 1 and 4.
    ASSERT_EQ(s.frame_changes.size(), 5u);
    // Frame 0 has no earlier frame to take a value from, so it must hold a value for each field
    // even when no statement names it.
    const FrameChanges& zero = s.frame_changes[0];
    EXPECT_EQ(zero.fov, 75.0f);
    EXPECT_EQ(zero.game_mode, 1);
    EXPECT_EQ(zero.inhibit, 0);
    EXPECT_EQ(zero.camera_chain, true);
    // Later frames change only what their statements name.
    EXPECT_FALSE(s.frame_changes[1].fov.has_value());
    EXPECT_FALSE(s.frame_changes[4].game_mode.has_value());
}

TEST(Scenario, FrameStatementsFromArgumentsAndFile)
{
    // The text covers a # comment, several statements on one line, and a frame prefix followed by
    // a space, which applies to the rest of its line: both game_mode and inhibit land in frame 2.
    scenario_text = "frames=6 # six frames\n"
                    "camera_kind=4 camera_fov4=90\n"
                    "@2 game_mode=5 inhibit=1\n"
                    "@3 keys=down+select markers=10,-20.5\n";
    // Statements from the file and from the arguments add up: frames=6 in the file is what makes
    // room for the @5 arguments.
    Scenario s = parse_ok({"scenario=s.txt", "@4:near=0", "@5:keys=left", "@5:btb=1"});
    EXPECT_EQ(s.frames, 6);
    EXPECT_EQ(s.frame_changes[0].camera_kind, 4);
    // camera_fov4 lands at index 1: the array starts with camera kind 3.
    EXPECT_EQ(s.frame_changes[0].camera_fov[1], 90.0f);
    EXPECT_EQ(s.frame_changes[2].game_mode, 5);
    EXPECT_EQ(s.frame_changes[2].inhibit, 1);
    EXPECT_TRUE(s.frame_changes[3].keys.down);
    EXPECT_TRUE(s.frame_changes[3].keys.select);
    EXPECT_FALSE(s.frame_changes[3].keys.up);
    EXPECT_EQ(s.frame_changes[3].markers, (std::vector<float>{10.0f, -20.5f}));
    EXPECT_EQ(s.frame_changes[4].near_plane, 0.0f);
    EXPECT_TRUE(s.frame_changes[5].keys.left);
    EXPECT_EQ(s.frame_changes[5].btb, 1);
}

TEST(Scenario, KeyboardKeysByName)
{
    Scenario s = parse_ok({"frames=6", "@1:tap=ctrl+f9", "@2:press=ctrl+shift+add", "@4:release=ctrl+shift+add",
                           "@5:foreground=other"});
    using Codes = std::vector<unsigned char>;
    // Windows virtual-key codes in the order the chord names them: Ctrl is 0x11, and F9 is 0x78
    // because F1 is 0x70.
    EXPECT_EQ(s.frame_changes[1].tap, (Codes{0x11, 0x78}));
    EXPECT_EQ(s.frame_changes[2].press, (Codes{0x11, 0x10, 0x6B}));
    EXPECT_EQ(s.frame_changes[4].release, (Codes{0x11, 0x10, 0x6B}));
    EXPECT_TRUE(s.frame_changes[3].press.empty()) << "held, not pressed again";
    EXPECT_EQ(s.frame_changes[5].foreground, "other");
    EXPECT_EQ(virtual_key_named("pagedown"), 0x22);
    // The virtual-key code of a letter is its upper-case ASCII code, whichever case the name uses
    // here.
    EXPECT_EQ(virtual_key_named("k"), 'K');
    EXPECT_EQ(virtual_key_named("f12"), 0x7B);
    // 0 means the name is not known.
    EXPECT_EQ(virtual_key_named("f13"), 0);
}

TEST(Scenario, BadStatementsAreRefusedWithAReason)
{
    // Each row pairs arguments with a fragment of the expected message, so the wording around the
    // fragment is free to change.
    const struct {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"frames"}, "not key=value"},
        {{"colour=red"}, "unknown key 'colour'"},
        {{"@2:frames=3"}, "start-up keys take no @frame"},
        {{"fov=wide"}, "bad value 'wide' for fov"},
        {{"keys=jump"}, "bad value"},
        {{"frames=0"}, "frames must be at least 1"},
        {{"scene_weight=-1"}, "scene_weight at least 0"},
        {{"resolution=640"}, "bad value"},
        {{"@x:fov=1"}, "bad frame prefix"},
        {{"scenario=missing.txt"}, "cannot read scenario file"},
        {{"@1:tap=ctrl+hyper"}, "bad value"},
        {{"@1:press="}, "bad value"},
        {{"@1:foreground=desktop"}, "bad value"},
    };
    // Scenario and error are new for each row, so a message left by one row cannot satisfy the
    // next.
    for (const auto& c : cases) {
        Scenario s;
        std::string error;
        EXPECT_FALSE(parse_scenario(c.args, s, error, no_files)) << c.args[0];
        EXPECT_NE(error.find(c.says), std::string::npos) << c.args[0] << ": " << error;
    }
}

// The column helper tests rely on agrees with the game's own matrices.
TEST(HostCamera, ColumnHelperAgreesWithTheMatrices)
{
    const struct {
        float fov, yaw;
        int w, h;
    } cameras[] = {{75, 0, 640, 360}, {90, 30, 1920, 1080}, {60, -45, 800, 600}};
    // Projects a point by hand through the view and projection matrices and compares the pixel
    // column with the helper's. The picture tests take their expected columns from that helper.
    for (const auto& c : cameras)
        for (double azimuth = -60; azimuth <= 60; azimuth += 7.5) {
            // The sweep is relative to the heading; adding the yaw gives the world azimuth, here
            // in radians.
            double a = (azimuth + c.yaw) * 3.14159265358979 / 180;
            // Direct3D multiplies row vectors from the left, so the view comes before the
            // projection and the loop below sums p[i] * m[i * 4 + j].
            Matrix m = multiply(host_view(c.yaw), host_projection(c.fov, 0.5f, c.w, c.h));
            float p[4] = {float(50 * std::sin(a)), 0.0f, float(50 * std::cos(a)), 1.0f};
            float clip[4] = {};
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    clip[j] += p[i] * m[i * 4 + j];
            // Maps -1..1 to pixels. Direct3D 9 puts pixel centres at whole coordinates, hence the
            // half pixel taken off: straight ahead at width 640 is 320 - 0.5 = 319.5.
            double column = (clip[0] / clip[3] + 1) * 0.5 * c.w - 0.5;
            EXPECT_NEAR(host_column_for_azimuth(azimuth + c.yaw, c.yaw, c.fov, c.w, c.h), column, 1e-2)
                << "fov " << c.fov << " yaw " << c.yaw << " azimuth " << azimuth;
            double z = 50 * std::cos(azimuth * 3.14159265358979 / 180);  // view-space depth
            // Depth for a near plane of 0.5 and a far plane of 10000. Straight ahead z is 50,
            // which gives about 1.00005 * 0.99 = 0.99005.
            EXPECT_NEAR(clip[2] / clip[3], (10000.0 / 9999.5) * (1 - 0.5 / z), 1e-5);
        }
    // A direction behind the camera must give a column off the picture, not a mirrored one inside
    // it.
    EXPECT_LT(host_column_for_azimuth(180, 0, 75, 640, 360), 0);
}

// Picture tests recognise a post by its colour alone, so each index must survive the round trip
// and the other colours must give -1.
TEST(Stage, EveryPostHasItsOwnColourAndNothingElseLooksLikeOne)
{
    for (int k = 0; k < post_count; ++k)
        EXPECT_EQ(post_index_of(post_color(k)), k);
    for (Rgb other : {marker_color, btb_object_color, late_object_color, hud_color, Rgb{255, 252, 0}})
        EXPECT_EQ(post_index_of(other), -1);
    StageGeometry g = build_stage({15.0f});
    EXPECT_EQ(g.even_posts.primitive_count, post_count);  // two triangles each, half of them
    EXPECT_EQ(g.odd_posts.primitive_count, post_count);
    // One marker azimuth makes one quad of two triangles; an empty list makes none.
    EXPECT_EQ(g.markers.primitive_count, 2);
    EXPECT_EQ(build_stage({}).markers.primitive_count, 0);
}

TEST(Shaders, TokenStreamsAreVs11WithAnEnd)
{
    for (const std::vector<uint32_t>& t : {plain_shader_tokens(), fog_shader_tokens()}) {
        // Stops before front() and back() could be called on an empty stream.
        ASSERT_GT(t.size(), 10u);
        // The vs_1_1 version token must come first and the end token last.
        EXPECT_EQ(t.front(), 0xFFFE0101u);
        EXPECT_EQ(t.back(), 0x0000FFFFu);
    }
    // Only the fog shader reads c22 (world-view's third column).
    auto reads_c22 = [](const std::vector<uint32_t>& t) {
        // The mask keeps the register type and number and drops swizzle and modifier bits: 0xA
        // marks a constant register and 0x16 is 22.
        for (uint32_t token : t)
            if ((token & 0xF00007FF) == 0xA0000016)
                return true;
        return false;
    };
    EXPECT_TRUE(reads_c22(fog_shader_tokens()));
    EXPECT_FALSE(reads_c22(plain_shader_tokens()));
}

// Fills tightly packed RGB with bytes that change from one to the next, so shifted rows or swapped
// channels show. Values wrap at 256: byte 40 is 280 + 3 = 283, stored as 27.
Picture test_picture(int w, int h)
{
    Picture p{w, h, std::vector<uint8_t>(size_t(w) * h * 3)};
    for (size_t i = 0; i < p.rgb.size(); ++i)
        p.rgb[i] = uint8_t(i * 7 + i / 13);
    return p;
}

// The CRC-32 that PNG uses, worked out bit by bit, lowest bit first, from all ones and inverted at
// the end.
uint32_t crc(const uint8_t* data, size_t n)
{
    uint32_t c = 0xFFFFFFFF;
    for (size_t i = 0; i < n; ++i) {
        c ^= data[i];
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// PNG and the Adler-32 trailer store numbers high byte first. The first byte is widened before the
// shift so that it cannot overflow int.
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// Decodes the encoder's stored-block PNG back to pixels, checking every CRC
// and the Adler-32.
TEST(Pictures, PngHoldsThePixelsInStoredBlocksWithValidChecksums)
{
    // The raw data is 2 * 10 = 20 bytes for the small picture and 150 * 601 = 90150 for the large
    // one, more than the 65535 a stored block can hold.
    for (auto [w, h] : {std::pair{3, 2}, std::pair{200, 150}}) {  // one block, and several
        Picture p = test_picture(w, h);
        std::vector<uint8_t> png = encode_png(p);
        ASSERT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0);
        std::vector<uint8_t> idat;
        size_t at = 8;
        bool ended = false;
        // A chunk is length, type, data and CRC: 12 bytes plus the data.
        while (at + 12 <= png.size()) {
            uint32_t length = be32(&png[at]);
            std::string type(reinterpret_cast<const char*>(&png[at + 4]), 4);
            // The CRC covers the type and the data but not the length field.
            EXPECT_EQ(be32(&png[at + 8 + length]), crc(&png[at + 4], length + 4)) << type;
            if (type == "IHDR") {
                EXPECT_EQ(be32(&png[at + 8]), uint32_t(w));
                EXPECT_EQ(be32(&png[at + 12]), uint32_t(h));
            }
            if (type == "IDAT")
                idat.insert(idat.end(), &png[at + 8], &png[at + 8 + length]);
            // Overwritten for each chunk, so it stays true only if IEND is the last one.
            ended = type == "IEND";
            at += 12 + length;
        }
        EXPECT_TRUE(ended);
        // Two bytes of zlib header and four of Adler-32 are the least there can be.
        ASSERT_GE(idat.size(), 6u);
        std::vector<uint8_t> raw;
        size_t pos = 2;
        bool final = false;
        while (!final) {
            // Stored blocks start on a byte boundary: one byte with the final flag in bit 0, then
            // the length and its complement, low byte first, so the data begins at offset 5.
            final = idat[pos] & 1;
            uint16_t n = idat[pos + 1] | idat[pos + 2] << 8;
            uint16_t nn = idat[pos + 3] | idat[pos + 4] << 8;
            // ~n is computed as an int, so it is cut back to 16 bits: a length of 20 (0x0014)
            // pairs with 0xFFEB.
            ASSERT_EQ(uint16_t(~n), nn);
            raw.insert(raw.end(), &idat[pos + 5], &idat[pos + 5 + n]);
            pos += 5 + n;
        }
        // pos now stands just after the last block, where the Adler-32 of the unpacked bytes is
        // stored.
        uint32_t a = 1, b = 0;
        for (uint8_t byte : raw)
            a = (a + byte) % 65521, b = (b + a) % 65521;
        EXPECT_EQ(be32(&idat[pos]), (b << 16) | a);
        ASSERT_EQ(raw.size(), size_t(h) * (w * 3 + 1));
        for (int y = 0; y < h; ++y) {
            // Each row starts with a filter byte; 0 means unfiltered, so the pixels can be
            // compared directly.
            EXPECT_EQ(raw[y * (w * 3 + 1)], 0);
            EXPECT_EQ(std::memcmp(&raw[y * (w * 3 + 1) + 1], &p.rgb[size_t(y) * w * 3], w * 3), 0);
        }
    }
}

TEST(Pictures, BmpReadsBackThroughTheHarness)
{
    // 37 pixels take 111 bytes, which BMP pads to 112; writer and reader must agree on the
    // padding.
    Picture p = test_picture(37, 11);  // an odd width
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string path = std::string(temp) + "simhost-model-test.bmp";
    ASSERT_TRUE(write_file(path, encode_bmp(p)));
    SimhostImage image;
    ASSERT_TRUE(read_bmp(path, image));
    ASSERT_EQ(image.width, 37);
    ASSERT_EQ(image.height, 11);
    EXPECT_EQ(image.rgb, p.rgb);
    DeleteFileA(path.c_str());
}

TEST(JsonLines, WhatTheGameWritesTheHarnessReads)
{
    // NAN has no form in JSON and must come out as null.
    const float values[] = {1.5f, -0.0f, 1e30f, NAN};
    const uint8_t bytes[] = {0, 144, 255};
    JsonLine line("sample");
    // The text holds a quote, a backslash, a tab, a newline and a control character, each of which
    // JSON requires to be escaped.
    line.integer("frame", -1).text("text", "[Wraparc] a \"quote\"\\ tab\t nl\n \x01")
        .hex("address", 0x0040A1B0).numbers("floats", values, 4).bytes("bytes", bytes, 3)
        .boolean("yes", true).number("third", 1.0 / 3).raw("nested", "{\"a\":[1,{\"b\":null}]}");
    Json j;
    std::string error;
    ASSERT_TRUE(parse_json(line.finish(), j, error)) << error << "\n" << line.finish();
    EXPECT_EQ(j["type"].string, "sample");
    EXPECT_EQ(j["frame"].as_int(), -1);
    EXPECT_EQ(j["text"].string, "[Wraparc] a \"quote\"\\ tab\t nl\n \x01");
    EXPECT_EQ(j["address"].as_hex(), 0x0040A1B0u);
    EXPECT_EQ(j["floats"][0].number, 1.5);
    EXPECT_EQ(float(j["floats"][2].number), 1e30f);  // nine digits give floats back exactly
    EXPECT_EQ(j["floats"][3].kind, Json::Kind::null);
    EXPECT_EQ(j["bytes"][1].number, 144);
    EXPECT_TRUE(j["yes"].boolean);
    EXPECT_FLOAT_EQ(float(j["third"].number), 1.0f / 3);
    EXPECT_EQ(j["nested"]["a"][1]["b"].kind, Json::Kind::null);
    // A missing key reads as null, and null can be indexed again, so tests may chain lookups
    // without checking each step.
    EXPECT_EQ(j["missing"]["deeper"].kind, Json::Kind::null);
    // In turn: an unclosed object, a missing value, a trailing comma, text after the value and an
    // unclosed string.
    for (const char* bad : {"{", "{\"a\":}", "[1,]", "{\"a\":1} x", "\"open"}) {
        Json out;
        EXPECT_FALSE(parse_json(bad, out, error)) << bad;
    }
}

}  // namespace
