// Colour conversions and the 4 x 4 matrix and vector routines.
#include <gtest/gtest.h>

#include <cmath>

#include "Files/Base/Colour.h"
#include "Files/Base/Matrix.h"

namespace {

// Pins down the number conventions of the colour conversions and of the matrix and vector routines
// against results worked out by hand. Colours carry red in the low byte, and hue, saturation and
// value run over 0..255. Matrices are 16 floats stored row by row and applied to row vectors, so a
// translation sits in elements 12 to 14. ExpectMatrix compares whole matrices within 1e-5, while
// single elements are checked where only part of a result matters.
TEST(Colour, HueSaturationValueOfKnownColours)
{
    struct Case {
        uint32_t colour;
        int h, s, v;
    };
    const Case cases[] = {{0x0000FF, 0, 255, 255}, {0x00FF00, 85, 255, 255}, {0xFF0000, 170, 255, 255},
                          {0x000000, 0, 0, 0},     {0xFFFFFF, 0, 0, 255},     {0x808080, 0, 0, 128}};
    for (const Case& c : cases) {
        SColourHSV hsv = Colour_ToHSV(c.colour);
        EXPECT_EQ(hsv.h, c.h) << std::hex << c.colour;
        EXPECT_EQ(hsv.s, c.s) << std::hex << c.colour;
        EXPECT_EQ(hsv.v, c.v) << std::hex << c.colour;
    }
    EXPECT_EQ(Colour_FromHSV(Colour_SetHSV(0, 255, 255)), 0x0000FFu);
    // Hue 255 closes the circle and is red again, like hue 0; a third of the circle is 255 / 3 =
    // 85, which is green.
    EXPECT_EQ(Colour_FromHSV(Colour_SetHSV(255, 255, 255)), 0x0000FFu);
    EXPECT_EQ(Colour_FromHSV(Colour_SetHSV(85, 255, 255)), 0x00FF00u);
    EXPECT_EQ(Colour_FromHSV(Colour_SetHSV(0, 0, 128)), 0x808080u);
    EXPECT_EQ(Colour_FromRGB(Colour_SetRGB(1, 2, 3)), 0x030201u);
}

TEST(Colour, MergeRoundsHalfToEvenAndWraps)
{
    // 255 * 0.5 = 127.5 lies midway and goes to the even 128, 0x80 in each channel.
    EXPECT_EQ(Colour_Merge(0x000000, 0xFFFFFF, 0.5f), 0x808080u);
    EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, 0.0f), 0x123456u);
    EXPECT_EQ(Colour_Merge(0x123456, 0xABCDEF, 1.0f), 0xABCDEFu);
    // 0 + 255 * 2 = 510 keeps its low 8 bits.
    EXPECT_EQ(Colour_Merge(0x000000, 0x0000FF, 2.0f), 510u & 0xFF);
}

void ExpectMatrix(const float* got, const float* expected)
{
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(got[i], expected[i], 1e-5) << "element " << i;
}

const float IDENTITY[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

TEST(Matrix, ProductsRotationsAndProjections)
{
    float m[16], out[16];
    for (int i = 0; i < 16; ++i) m[i] = float(i * 3 - 7);
    ExpectMatrix(Matrix_Multiply(out, IDENTITY, m), m);
    ExpectMatrix(Matrix_Multiply(out, m, IDENTITY), m);
    float t[16];
    Matrix_Transpose(t, m);
    EXPECT_EQ(t[1], m[4]);
    EXPECT_EQ(t[14], m[11]);

    // Turning (1, 0) by 90 degrees about z gives (0, -1): counter-clockwise on the y-down screen.
    float z[16];
    Matrix_RotationZ(z, 90);
    EXPECT_NEAR(1 * z[0] + 0 * z[4], 0, 1e-6);
    EXPECT_NEAR(1 * z[1] + 0 * z[5], -1, 1e-6);

    Vec3 axis{0, 0, 5};
    float byAxis[16], negative[16];
    Matrix_RotationAxis(byAxis, &axis, 30);
    Matrix_RotationZ(negative, -30);
    ExpectMatrix(byAxis, negative);
    // The axis is normalised in place: the caller's z goes from 5 to 1.
    EXPECT_EQ(axis.z, 1.0f);

    Vec3 eye{0, 0, -10}, at{0, 0, 0}, up{0, 1, 0};
    float view[16];
    Matrix_LookAt(view, &eye, &at, &up);
    const float expectedView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 10, 1};
    ExpectMatrix(view, expectedView);

    float ortho[16];
    Matrix_Ortho(ortho, 800, 600, 1, 32000);
    // A depth z maps to z * element 10 + element 14, so the near plane 1 gives 0 and the far plane
    // 32000 gives 1.
    EXPECT_NEAR(1 * ortho[10] + ortho[14], 0, 1e-6);
    EXPECT_NEAR(32000 * ortho[10] + ortho[14], 1, 1e-6);

    float perspective[16];
    Matrix_PerspectiveFov(perspective, 3.1415927f / 2, 2, 1, 100);
    EXPECT_NEAR(perspective[5], 1, 1e-6);
    EXPECT_NEAR(perspective[0], 0.5, 1e-6);
    EXPECT_EQ(perspective[11], 1);
    EXPECT_EQ(perspective[15], 0);
}

TEST(Vec3, CrossDotAndTheUnsetMarker)
{
    Vec3 x{1, 0, 0}, y{0, 1, 0}, out;
    Vec3_Cross(&x, &out, &y);
    EXPECT_EQ(out.z, 1);
    EXPECT_EQ(Vec3_Dot(&x, &y), 0);
    Vec3 v;
    Vec3_Init(&v);
    EXPECT_EQ(v.x, -99999);
    Vec3 zero{0, 0, 0};
    // A zero vector has no direction and comes out non-finite, so a caller must rule out zero
    // length first.
    Vec3_Normalise(&zero);
    EXPECT_FALSE(std::isfinite(zero.x));
}

}  // namespace
