/*
 * Builds two vertex programs as token vectors in the order the format demands: version, input
 * declarations, instructions, end token. Both share the declaration and position steps, so they
 * place a vertex identically and differ only in how they write the colour.
 */
#include "shaders.h"

namespace {

// Token encoding (D3D9 shader byte code): register type in bits 28-30, number
// in bits 0-10, write mask in bits 16-19 (destinations), swizzle in bits 16-23
// (sources); bit 31 set on parameter tokens.
constexpr uint32_t version_vs_1_1 = 0xFFFE0101;
constexpr uint32_t op_mov = 1, op_sub = 3, op_mad = 4, op_mul = 5, op_dp4 = 9, op_min = 10, op_max = 11;
constexpr uint32_t op_dcl = 31, op_end = 0xFFFF;

constexpr uint32_t temp = 0, input = 1, constant = 2, rastout = 4, attrout = 5;
constexpr uint32_t mask_x = 0x1, mask_y = 0x2, mask_z = 0x4, mask_w = 0x8, mask_all = 0xF;
constexpr uint32_t swizzle_xyzw = 0xE4, swizzle_xxxx = 0x00, swizzle_yyyy = 0x55, swizzle_zzzz = 0xAA;

// The type must fit three bits and the mask four. Writing oPos.x gives 0x80000000 | 0x40000000 |
// 0x10000 = 0xC0010000.
constexpr uint32_t dst(uint32_t type, uint32_t reg, uint32_t mask)
{
    return 0x80000000u | (type << 28) | (mask << 16) | reg;
}
// Bits 16-23 hold four two-bit component picks here, so 0xE4 reads x, y, z, w in order. Register
// c22 unswizzled becomes 0xA0E40016.
constexpr uint32_t src(uint32_t type, uint32_t reg, uint32_t swizzle = swizzle_xyzw)
{
    return 0x80000000u | (type << 28) | (swizzle << 16) | reg;
}

constexpr uint32_t usage_position = 0, usage_color = 10;

// Binds v0 to position and v1 to colour, the two elements the stage's vertex format supplies.
void declare_inputs(std::vector<uint32_t>& t)
{
    t.insert(t.end(), {op_dcl, 0x80000000u | usage_position, dst(input, 0, mask_all)});
    t.insert(t.end(), {op_dcl, 0x80000000u | usage_color, dst(input, 1, mask_all)});
}

// Each dp4 yields one number, so four are needed, each writing a single component of oPos from its
// own constant register.
void position_from_c0(std::vector<uint32_t>& t)
{
    const uint32_t masks[4] = {mask_x, mask_y, mask_z, mask_w};
    for (uint32_t i = 0; i < 4; ++i)
        t.insert(t.end(), {op_dp4, dst(rastout, 0, masks[i]), src(input, 0), src(constant, i)});
}

}  // namespace

std::vector<uint32_t> plain_shader_tokens()
{
    std::vector<uint32_t> t{version_vs_1_1};
    declare_inputs(t);
    position_from_c0(t);
    t.insert(t.end(), {op_mov, dst(attrout, 0, mask_all), src(input, 1)});
    t.push_back(op_end);
    return t;
}

std::vector<uint32_t> fog_shader_tokens()
{
    const uint32_t c = fog_constants_register;
    std::vector<uint32_t> t{version_vs_1_1};
    declare_inputs(t);
    position_from_c0(t);
    // r0.x = clamp(view-space z * c24.x, 0, c24.y); the depth comes from c22,
    // the third column of world-view.
    t.insert(t.end(), {op_dp4, dst(temp, 0, mask_x), src(input, 0), src(constant, 22)});
    // Scalar steps replicate one component through the swizzle, so a single constant register
    // supplies the scale, the cap and the floor.
    t.insert(t.end(), {op_mul, dst(temp, 0, mask_x), src(temp, 0, swizzle_xxxx), src(constant, c, swizzle_xxxx)});
    t.insert(t.end(), {op_min, dst(temp, 0, mask_x), src(temp, 0, swizzle_xxxx), src(constant, c, swizzle_yyyy)});
    t.insert(t.end(), {op_max, dst(temp, 0, mask_x), src(temp, 0, swizzle_xxxx), src(constant, c, swizzle_zzzz)});
    // oD0 = v1 + (fog colour - v1) * r0.x
    t.insert(t.end(), {op_sub, dst(temp, 1, mask_all), src(constant, c + 1), src(input, 1)});
    // The difference sits in r1 so that one mad can finish the blend. At a share of 0 the vertex
    // colour passes unchanged; at 0.6 a red of 0 becomes 0.686 * 0.6, about 0.41.
    t.insert(t.end(),
             {op_mad, dst(attrout, 0, mask_all), src(temp, 1), src(temp, 0, swizzle_xxxx), src(input, 1)});
    t.push_back(op_end);
    return t;
}
