// Function_Math: the math group's registrar, its type-test, random, numeric, conversion and epsilon
// builtins, and the math entries of compiled game code.
#include "Files/Function/Function_Math.h"

#include <cmath>
#include <cstdio>

#include "Files/Base/Common.h"
#include "Files/Base/MathConstants.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Value.h"
#include "Files/Function/Function_Array.h"
#include "Files/Function/Function_Geometry.h"
#include "Files/Function/Function_String.h"
#include "Files/Support/Linux/Support_FileM.h"
#include "Platform/MemoryManager.h"

// Trigonometric results smaller than this in magnitude become exactly 0.
static const float SNAP_F = 1e-5f;

// A NaN fails the comparison and passes through unchanged, while a tiny negative becomes plain 0.
// The sine of the float nearest pi is about -8.7e-8, so it comes out as exactly 0.
static inline float Snap(float x)
{
    return std::fabs(x) < SNAP_F ? 0.0f : x;
}

// ---------------------------------------------------------------------------------------------------
// Type tests: the whole kind word must match, so flag bits above the kind never do.
// ---------------------------------------------------------------------------------------------------

static void KindTest(Value* result, int argc, const Value* args, uint32_t kind)
{
    // The count is tested first, so args[0] is not touched when the call has no arguments; the
    // answer is then 0.
    Value_SetReal(result, (argc >= 1 && args[0].kind == kind) ? 1.0 : 0.0);
}

static void F_IsReal(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_REAL); }
static void F_IsString(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_STRING); }
static void F_IsArray(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_ARRAY); }
static void F_IsUndefined(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_UNDEFINED); }
static void F_IsInt32(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_INT32); }
static void F_IsInt64(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_INT64); }
static void F_IsPtr(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_PTR); }
// The value type has one vector kind, so is_vec3 and is_vec4 agree.
static void F_IsVec3(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_VECTOR); }
static void F_IsVec4(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_VECTOR); }
static void F_IsMatrix(Value* r, CInstance*, CInstance*, int argc, Value* a) { KindTest(r, argc, a, VALUE_MATRIX); }

// ---------------------------------------------------------------------------------------------------
// Random numbers
// ---------------------------------------------------------------------------------------------------

double Math_Random(double x)
{
    // The draw is made for 1.0 and scaled afterwards, so a negative x gives results on the
    // negative side, and x = 0 gives 0 but still calls the generator.
    return Random_Real(1.0) * x;
}

// The bounds may come in either order: with a = 10 and b = 4 the result is 4 + r * 6. Equal bounds
// take the second branch and give b, because the width is 0.
double Math_RandomRange(double a, double b)
{
    // Drawn before the bounds are compared, so each call uses the generator once whatever the
    // bounds are.
    double r = Random_Real(1.0);
    return b > a ? a + r * (b - a) : b + r * (a - b);
}

// Two draws make a 63-bit non-negative number (first draw the low word); its remainder by |n| takes the
// sign of n.
int64_t Math_RandomInt64(int64_t n)
{
    // Two separate statements fix the order of the draws. Joined in one expression, the order
    // would be up to the compiler, and the same seed could give different numbers.
    uint64_t low = Random_Next();
    // Dropping the top bit keeps u below 2^63, so the remainder fits a signed 64-bit result.
    uint64_t high = Random_Next() & 0x7FFFFFFFu;
    uint64_t u = (high << 32) | low;
    // Tested after the draws, so a call with n = 0 still moves the generator on by two. It also
    // keeps a zero divisor away from the remainder below.
    if (n == 0) return 0;
    // The negation is done in unsigned arithmetic because the most negative 64-bit value has no
    // positive signed counterpart; here it becomes 2^63.
    uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    uint64_t rest = u % magnitude;
    // With n = -5 and u = 13 the magnitude is 5 and the remainder 3, so the result is -3. Results
    // run from 0 towards n and never reach n itself.
    return n < 0 ? static_cast<int64_t>(0 - rest) : static_cast<int64_t>(rest);
}

// irandom(x) covers 0 to x inclusive: one is added away from zero before truncating.
static int64_t IRandomOf(double x)
{
    // For x = 5 the divisor is 6 and the results are 0 to 5; for x = -3 it is -4 and the results
    // are 0 down to -3. Zero counts as positive, so the divisor is 1 and the result 0.
    double s = (0 > x) ? -1.0 : 1.0;
    return Math_RandomInt64(Real_ToInt64(x + s));
}

// The whole-number form of IRandomOf, with the same inclusive range and the same two draws.
int Math_IRandom(int n)
{
    // The step is 64 bits wide so that n + s cannot overflow at either end of the int range. The
    // remainder is at most |n| in size and has the sign of n, so it fits an int again.
    int64_t s = (0 > n) ? -1 : 1;
    return static_cast<int>(Math_RandomInt64(n + s));
}

static void F_Random(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, Math_Random(args[0].real));
}

static void F_RandomRange(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, Math_RandomRange(args[0].real, args[1].real));
}

static void F_IRandom(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The payload is read as a real without a look at its kind, and the whole number goes back to
    // the game as a real.
    Value_SetReal(result, static_cast<double>(IRandomOf(args[0].real)));
}

static void F_IRandomRange(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Both ends are inclusive. For 3 and 7, low is 3 and span is 5, so low plus a remainder of 0
    // to 4 covers 3 to 7; the arguments 7 and 3 give the same through the other branch. Equal
    // bounds make the span 1, which leaves only the bound itself.
    double a = args[0].real, b = args[1].real;
    int64_t low, span;
    if (b > a) {
        low = Real_ToInt64(a);
        span = Real_ToInt64(b - a + 1.0);
    } else {
        low = Real_ToInt64(b);
        span = Real_ToInt64(a - b + 1.0);
    }
    // Wrapping addition: far outside the 64-bit range the sum is meaningless but defined.
    Value_SetReal(result, static_cast<double>(static_cast<int64_t>(static_cast<uint64_t>(low) +
                                                                   static_cast<uint64_t>(Math_RandomInt64(span)))));
}

static void F_RandomSetSeed(Value* result, CInstance*, CInstance*, int, Value* args)
{
    double x = args[0].real;
    uint32_t seed;
    // Seeds below 2^31 go through the signed conversion, so -1 becomes the bit pattern 0xFFFFFFFF.
    if (x < 2147483648.0) seed = static_cast<uint32_t>(Real_ToInt32(x));
    else seed = static_cast<uint32_t>(Real_ToInt32(x - 2147483648.0)) | 0x80000000u;
    Random_Seed(seed);
    Value_SetReal(result, 0.0);
}

static void F_RandomGetSeed(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, static_cast<double>(Random_GetSeed()));
}

static void F_Randomize(Value* result, CInstance*, CInstance*, int, Value*)
{
    // The clock reading and the process start time are added, so the seed depends on both.
    uint64_t t = static_cast<uint64_t>(Clock_GetMicroseconds() + Clock_GetProcessStartTime());
    uint32_t low = static_cast<uint32_t>(t), high = static_cast<uint32_t>(t >> 32);
    // The two shifts together swap the halves of the low word, which carries its fast-changing
    // lower bits into the upper half. With high = 0 and low = 0x00012345 the seed is 0x23442344.
    uint32_t seed = (high + low) ^ (low >> 16) ^ (low << 16);
    Random_Seed(seed);
    // Returned as a signed number: a seed of 0xFFFFFFFF is reported as -1, which random_set_seed
    // turns back into the same 32 bits.
    Value_SetReal(result, static_cast<double>(static_cast<int32_t>(seed)));
}

// Takes an array of pointers to values, where F_Choose takes the values side by side; the choice
// is otherwise the same. The result pointer is returned as well as filled, and an empty list gives
// 0.
Value* Math_Choose(Value* result, int count, Value** arguments)
{
    if (count < 1) {
        Value_SetReal(result, 0.0);
        return result;
    }
    int index = static_cast<int>(std::floor(static_cast<float>(Random_Int(count))));
    // The draw passes through a float, which cannot hold every whole number above 2^24 and may
    // round up. This limit keeps such an index inside the array.
    if (index > count - 1) index = count - 1;
    Value_Copy(result, arguments[index]);
    return result;
}

static void F_Choose(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    // Set first, so that a call without arguments still leaves a defined result of 0.
    Value_SetReal(result, 0.0);
    if (argc < 1) return;
    int index = static_cast<int>(std::floor(static_cast<float>(Random_Int(argc))));
    if (index > argc - 1) index = argc - 1;
    Value_Copy(result, &args[index]);
}

// ---------------------------------------------------------------------------------------------------
// Numbers
// ---------------------------------------------------------------------------------------------------

double Math_Abs(double x)
{
    return std::fabs(x);
}

double Math_Sign(double x)
{
    // NaN has to be named here, as it fails every comparison and would otherwise end up as 1.
    // Negative zero equals 0 and gives 0.
    if (x < 0 || std::isnan(x)) return -1.0;
    return x == 0 ? 0.0 : 1.0;
}

// Works in double precision, unlike the sin builtin, which goes through SinOf in single precision.
// The snapping limit is the same, so the rounding residue near a multiple of pi becomes 0 in both.
double Math_Sin(double x)
{
    double r = std::sin(x);
    return std::fabs(r) < static_cast<double>(SNAP_F) ? 0.0 : r;
}

double Math_Cos(double x)
{
    double r = std::cos(x);
    return std::fabs(r) < static_cast<double>(SNAP_F) ? 0.0 : r;
}

double Math_DegToRad(double x)
{
    // Multiplied before it is divided; 90 gives about 1.5708. The result is not snapped, so very
    // small angles survive.
    return PI_DOUBLE * x / 180.0;
}

// The builtins of one number whose answer is that number's alone: each answer is one function, which the
// routine applies to the argument's payload read as a real (as every math builtin reads it) and which is
// also the builtin's real form, so the bytecode machine and the routine answer alike.
template <double (*Answer)(double)>
static void F_OfOne(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, Answer(args[0].real));
}

// Reports success for every input, since these functions have an answer for any real. SqrtOf has
// the same shape but can return false, which is why the form carries a flag.
template <double (*Answer)(double)>
static bool RealFormOf(double x, double* answer)
{
    *answer = Answer(x);
    return true;
}

// Narrowed to a float, so the builtin answers with single precision: 16777217 gives 16777216.
// Math_Abs keeps the full double.
static double AbsOf(double x) { return std::fabs(static_cast<float>(x)); }
static double RoundOf(double x) { return Math_RoundInt32(x); }
static double FloorOf(double x) { return std::floor(x); }
static double CeilOf(double x) { return std::ceil(x); }
static double FracOf(double x) { return x - std::trunc(x); }
static double SqrOf(double x) { return x * x; }
// The argument is narrowed before the call, which selects the float overload of the sine; the
// result is snapped as a float too.
static double SinOf(double x) { return Snap(std::sin(static_cast<float>(x))); }
static double CosOf(double x) { return Snap(std::cos(static_cast<float>(x))); }

// The square root of a number not below 0; the routine reports the others.
static bool SqrtOf(double x, double* answer)
{
    // Written as a negated test so that NaN is refused along with the negative numbers. The answer
    // is left unset when false is returned.
    if (!(x >= 0)) return false;
    *answer = std::sqrt(x);
    return true;
}

static void F_Sqrt(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Set before the test, so the result is already 0 when the report is raised.
    Value_SetReal(result, 0.0);
    double answer;
    if (!SqrtOf(args[0].real, &answer)) {
        ShowErrorReport("Cannot apply sqrt to negative number.", false);
        return;
    }
    Value_SetReal(result, answer);
}

static void F_Exp(Value* result, CInstance*, CInstance*, int, Value* args) { Value_SetReal(result, std::exp(args[0].real)); }
// No domain check here, unlike sqrt: 0 gives negative infinity and a negative number gives NaN,
// without a report.
static void F_Ln(Value* result, CInstance*, CInstance*, int, Value* args) { Value_SetReal(result, std::log(args[0].real)); }
static void F_Log2(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // A quotient of natural logarithms, so a power of two can miss its whole number by a rounding
    // error in the last place.
    Value_SetReal(result, std::log(args[0].real) / std::log(2.0));
}
static void F_Log10(Value* result, CInstance*, CInstance*, int, Value* args) { Value_SetReal(result, std::log10(args[0].real)); }
static void F_Power(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, std::pow(args[0].real, args[1].real));
}
// The first argument is the base.
static void F_Logn(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // With arguments 2 and 8 this is ln 8 / ln 2, or 3. A base of 1 makes the divisor 0, so the
    // result is an infinity or NaN.
    Value_SetReal(result, std::log(args[1].real) / std::log(args[0].real));
}

static void F_Tan(Value* result, CInstance*, CInstance*, int, Value* args) { Value_SetReal(result, Snap(std::tan(Arg_Single(args, 0)))); }

// The inverse sine or cosine of a float in -1 to 1; false (after the report) outside it or for NaN.
static bool InverseInDomain(float x, const char* message)
{
    // Both comparisons are false for NaN, so it falls through to the report without a test of its
    // own.
    if (x >= -1.0f && x <= 1.0f) return true;
    ShowErrorReport(message, false);
    return false;
}

static void F_Arcsin(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The 0 set here stays as the answer when InverseInDomain refuses the argument.
    Value_SetReal(result, 0.0);
    float x = Arg_Single(args, 0);
    if (InverseInDomain(x, "Error in function arcsin().")) Value_SetReal(result, Snap(std::asin(x)));
}

static void F_Arccos(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    float x = Arg_Single(args, 0);
    if (InverseInDomain(x, "Error in function arccos().")) Value_SetReal(result, Snap(std::acos(x)));
}

static void F_Arctan(Value* result, CInstance*, CInstance*, int, Value* args) { Value_SetReal(result, Snap(std::atan(Arg_Single(args, 0)))); }
static void F_Arctan2(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The vertical part comes first: arguments 1 and 0 give about 1.5708, a quarter turn, while 0
    // and 1 give 0.
    Value_SetReal(result, Snap(std::atan2(Arg_Single(args, 0), Arg_Single(args, 1))));
}

static inline float DegreesToRadiansF(float degrees) { return PI_SINGLE * degrees / 180.0f; }
static inline float RadiansToDegreesF(float radians) { return radians * 180.0f / PI_SINGLE; }

// Half a turn converted to float radians is not exactly pi, so the sine leaves a residue of about
// 1e-7; Snap is what makes dsin(180) exactly 0.
static void F_DSin(Value* r, CInstance*, CInstance*, int, Value* a) { Value_SetReal(r, Snap(std::sin(DegreesToRadiansF(Arg_Single(a, 0))))); }
static void F_DCos(Value* r, CInstance*, CInstance*, int, Value* a) { Value_SetReal(r, Snap(std::cos(DegreesToRadiansF(Arg_Single(a, 0))))); }
// Only results near 0 are tidied. At 90 degrees the converted angle just misses the pole, so the
// result is a very large finite number.
static void F_DTan(Value* r, CInstance*, CInstance*, int, Value* a) { Value_SetReal(r, Snap(std::tan(DegreesToRadiansF(Arg_Single(a, 0))))); }

static void F_DArcsin(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    float x = Arg_Single(args, 0);
    // Snapped after the conversion, so the limit applies to degrees here and not to radians. An
    // argument of 0.5 gives about 30.
    if (InverseInDomain(x, "Error in function arcsin().")) Value_SetReal(result, Snap(RadiansToDegreesF(std::asin(x))));
}

static void F_DArccos(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetReal(result, 0.0);
    float x = Arg_Single(args, 0);
    if (InverseInDomain(x, "Error in function arccos().")) Value_SetReal(result, Snap(RadiansToDegreesF(std::acos(x))));
}

static void F_DArctan(Value* r, CInstance*, CInstance*, int, Value* a)
{
    Value_SetReal(r, Snap(RadiansToDegreesF(std::atan(Arg_Single(a, 0)))));
}
static void F_DArctan2(Value* r, CInstance*, CInstance*, int, Value* a)
{
    // The vertical part comes first again, and the signs of both arguments pick the quadrant: 1
    // and -1 give about 135.
    Value_SetReal(r, Snap(RadiansToDegreesF(std::atan2(Arg_Single(a, 0), Arg_Single(a, 1)))));
}

static void F_DegToRad(Value* r, CInstance*, CInstance*, int, Value* a) { Value_SetReal(r, Math_DegToRad(a[0].real)); }
static void F_RadToDeg(Value* r, CInstance*, CInstance*, int, Value* a) { Value_SetReal(r, 180.0 * a[0].real / PI_DOUBLE); }

// min and max accept reals only; the first of equal values wins and a NaN in the first place stays.
static void MinMax(Value* result, int argc, Value* args, bool max)
{
    Value_SetReal(result, 0.0);
    if (argc < 1) return;
    // Every argument is checked before any is compared, so one wrong kind, even in the last place,
    // leaves the result at 0. Integer kinds are refused as well as strings.
    for (int i = 0; i < argc; ++i) {
        if (args[i].kind != VALUE_REAL) {
            ShowErrorReport(max ? "Error max(): illegal argument; strings not permitted"
                                : "Error min(): illegal argument; strings not permitted",
                            false);
            return;
        }
    }
    // A comparison with NaN is false, so a NaN further along is passed over: the maximum of 1, NaN
    // and 3 is 3.
    double best = args[0].real;
    for (int i = 1; i < argc; ++i)
        if (max ? args[i].real > best : args[i].real < best) best = args[i].real;
    Value_SetReal(result, best);
}

static void F_Min(Value* r, CInstance*, CInstance*, int argc, Value* a) { MinMax(r, argc, a, false); }
static void F_Max(Value* r, CInstance*, CInstance*, int argc, Value* a) { MinMax(r, argc, a, true); }

// The counterpart of MinMax for arguments given by pointer. It reads each one through
// Arg_GetRealAt instead of insisting on the real kind, and remembers which argument won as well as
// its number.
static Value* MathMinMax(Value* result, int count, Value** arguments, bool max)
{
    if (count < 1) {
        Value_SetReal(result, 0.0);
        return result;
    }
    int chosen = 0;
    double best = Arg_GetRealAt(arguments[0], 0);
    for (int i = 1; i < count; ++i) {
        double x = Arg_GetRealAt(arguments[i], i);
        if (max ? x > best : x < best) {
            best = x;
            chosen = i;
        }
    }
    // Copies the winning argument itself, not the number it was compared by, so the result keeps
    // that argument's kind. Among equals the earliest wins, because only a strict improvement
    // changes the choice.
    Value_Copy(result, arguments[chosen]);
    return result;
}

Value* Math_Min(Value* result, int count, Value** arguments) { return MathMinMax(result, count, arguments, false); }
Value* Math_Max(Value* result, int count, Value** arguments) { return MathMinMax(result, count, arguments, true); }

static void F_Mean(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    // Stops here for an empty list, which would otherwise divide 0 by 0.
    if (argc < 1) return;
    double sum = 0;
    for (int i = 0; i < argc; ++i) sum += args[i].real;
    Value_SetReal(result, sum / argc);
}

// Insertion sort: stays well defined when NaNs are among the values.
static void F_Median(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (argc < 1) return;
    double* sorted = static_cast<double*>(
        MemoryManager::Alloc(static_cast<uint32_t>(argc) * sizeof(double), "Files/Function/Function_Math", __LINE__, false));
    for (int i = 0; i < argc; ++i) {
        double x = args[i].real;
        int j = i;
        // Larger entries move one place right until x fits. A comparison with NaN is false and
        // just ends the shift, so the index stays within the buffer.
        for (; j > 0 && sorted[j - 1] > x; --j) sorted[j] = sorted[j - 1];
        sorted[j] = x;
    }
    // An odd count gives the middle entry: 5, 1, 4 sorts to 1, 4, 5 and gives 4. An even count
    // takes the upper of the two middle entries without averaging: 1, 2, 3, 4 gives 3.
    Value_SetReal(result, sorted[argc / 2]);
    MemoryManager::Free(sorted);
}

// High wins when low > high.
static void F_Clamp(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (argc < 3) return;
    double r = args[0].real;
    // The lower bound is applied before the upper one, and that order decides crossed bounds:
    // value 5 with bounds 10 and 3 rises to 10, then drops to 3.
    if (args[1].real > r) r = args[1].real;
    if (r > args[2].real) r = args[2].real;
    Value_SetReal(result, r);
}

static void F_Lerp(Value* result, CInstance*, CInstance*, int argc, Value* args)
{
    Value_SetReal(result, 0.0);
    if (argc != 3) return;
    // The third argument is not limited to 0 to 1: from 10 to 20, 0.25 gives 12.5 and 1.5 gives
    // 25, beyond the end.
    Value_SetReal(result, args[0].real + (args[1].real - args[0].real) * args[2].real);
}

// ---------------------------------------------------------------------------------------------------
// Conversions
// ---------------------------------------------------------------------------------------------------

static void F_Real(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // Converts according to the value's kind, where the math builtins above take the payload as it
    // is.
    Value_SetReal(result, Value_ToReal(&args[0]));
}

static void F_String(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The new text is handed over to the result, so it must not be freed here.
    Value_SetStringOwned(result, String_FromValue(&args[0]));
}

static void F_Int64(Value* result, CInstance*, CInstance*, int, Value* args)
{
    // The result stays a 64-bit integer; stored as a real it would lose exactness above 2^53.
    Value_SetInt64(result, Value_ToInt64(&args[0]));
}

static void F_Ptr(Value* result, CInstance*, CInstance*, int, Value* args)
{
    Value_SetPointer(result, reinterpret_cast<void*>(Value_ToPointer(&args[0])));
}

// ---------------------------------------------------------------------------------------------------
// Comparison epsilon
// ---------------------------------------------------------------------------------------------------

static void F_MathSetEpsilon(Value*, CInstance*, CInstance*, int argc, Value* args)
{
    // A wrong count or a kind other than real is ignored without a report, and the epsilon stays
    // as it was.
    if (argc != 1 || args[0].kind != VALUE_REAL) return;
    double e = args[0].real;
    // The epsilon is global, so a change holds for everything that reads it. Zero is accepted and
    // 1 is not; NaN fails both tests and is reported, with the old value kept.
    if (e >= 0 && e < 1) g_MathEpsilon = e;
    else ShowErrorReport("math_set_epsilon :: value should be greater than or equal to 0 and less than 1", true);
}

static void F_MathGetEpsilon(Value* result, CInstance*, CInstance*, int, Value*)
{
    Value_SetReal(result, g_MathEpsilon);
}

// ---------------------------------------------------------------------------------------------------
// Registration
// ---------------------------------------------------------------------------------------------------

// The group in its registration order: the position of a row is its function index.
const SBuiltinRecord MATH_BUILTINS[] = {
    {"is_real", F_IsReal, 1},
    {"is_string", F_IsString, 1},
    {"is_array", F_IsArray, 1},
    {"is_undefined", F_IsUndefined, 1},
    {"is_int32", F_IsInt32, 1},
    {"is_int64", F_IsInt64, 1},
    {"is_ptr", F_IsPtr, 1},
    {"is_vec3", F_IsVec3, 1},
    {"is_vec4", F_IsVec4, 1},
    {"is_matrix", F_IsMatrix, 1},
    {"array_length_1d", F_ArrayLength1D, 1},
    {"array_length_2d", F_ArrayLength2D, 2},
    {"array_height_2d", F_ArrayHeight2D, 1},
    {"array_get", F_ArrayGet, 2},
    {"array_set", F_ArraySet, 3},
    {"array_set_pre", F_ArraySetPre, 3},
    {"array_set_post", F_ArraySetPost, 3},
    {"array_get_2D", F_ArrayGet2D, 3},
    {"array_set_2D", F_ArraySet2D, 4},
    {"array_set_2D_pre", F_ArraySet2DPre, 4},
    {"array_set_2D_post", F_ArraySet2DPost, 4},
    {"random", F_Random, 1},
    {"random_range", F_RandomRange, 2},
    {"irandom", F_IRandom, 1},
    {"irandom_range", F_IRandomRange, 2},
    {"random_set_seed", F_RandomSetSeed, 1},
    {"random_get_seed", F_RandomGetSeed, 0},
    {"randomize", F_Randomize, 0},
    {"abs", F_OfOne<AbsOf>, 1, false, RealFormOf<AbsOf>},
    {"round", F_OfOne<RoundOf>, 1, false, RealFormOf<RoundOf>},
    {"floor", F_OfOne<FloorOf>, 1, false, RealFormOf<FloorOf>},
    {"ceil", F_OfOne<CeilOf>, 1, false, RealFormOf<CeilOf>},
    {"sign", F_OfOne<Math_Sign>, 1, false, RealFormOf<Math_Sign>},
    {"frac", F_OfOne<FracOf>, 1, false, RealFormOf<FracOf>},
    {"sqrt", F_Sqrt, 1, false, SqrtOf},
    {"sqr", F_OfOne<SqrOf>, 1, false, RealFormOf<SqrOf>},
    {"exp", F_Exp, 1},
    {"ln", F_Ln, 1},
    {"log2", F_Log2, 1},
    {"log10", F_Log10, 1},
    {"sin", F_OfOne<SinOf>, 1, false, RealFormOf<SinOf>},
    {"cos", F_OfOne<CosOf>, 1, false, RealFormOf<CosOf>},
    {"tan", F_Tan, 1},
    {"arcsin", F_Arcsin, 1},
    {"arccos", F_Arccos, 1},
    {"arctan", F_Arctan, 1},
    {"arctan2", F_Arctan2, 2},
    {"dsin", F_DSin, 1},
    {"dcos", F_DCos, 1},
    {"dtan", F_DTan, 1},
    {"darcsin", F_DArcsin, 1},
    {"darccos", F_DArccos, 1},
    {"darctan", F_DArctan, 1},
    {"darctan2", F_DArctan2, 2},
    {"degtorad", F_DegToRad, 1},
    {"radtodeg", F_RadToDeg, 1},
    {"power", F_Power, 2},
    {"logn", F_Logn, 2},
    {"min", F_Min, -1},
    {"max", F_Max, -1},
    {"min3", F_Min, 3},
    {"max3", F_Max, 3},
    {"mean", F_Mean, -1},
    {"median", F_Median, -1},
    {"choose", F_Choose, -1},
    {"clamp", F_Clamp, 3},
    {"lerp", F_Lerp, 3},
    {"real", F_Real, 1},
    {"string", F_String, 1},
    {"int64", F_Int64, 1},
    {"ptr", F_Ptr, 1},
    {"string_format", F_StringFormat, 3},
    {"chr", F_Chr, 1},
    {"ansi_char", F_AnsiChar, 1},
    {"ord", F_Ord, 1},
    {"string_length", F_StringLength, 1},
    {"string_pos", F_StringPos, 2},
    {"string_copy", F_StringCopy, 3},
    {"string_char_at", F_StringCharAt, 2},
    {"string_ord_at", F_StringOrdAt, 2},
    {"string_byte_length", F_StringByteLength, 1},
    {"string_byte_at", F_StringByteAt, 2},
    {"string_set_byte_at", F_StringSetByteAt, 3},
    {"string_delete", F_StringDelete, 3},
    {"string_insert", F_StringInsert, 3},
    {"string_lower", F_StringLower, 1},
    {"string_upper", F_StringUpper, 1},
    {"string_repeat", F_StringRepeat, 2},
    {"string_letters", F_StringLetters, 1},
    {"string_digits", F_StringDigits, 1},
    {"string_lettersdigits", F_StringLettersDigits, 1},
    {"string_replace", F_StringReplace, 3},
    {"string_replace_all", F_StringReplaceAll, 3},
    {"string_count", F_StringCount, 2},
    {"point_distance", F_PointDistance, 4},
    {"point_direction", F_PointDirection, 4},
    {"lengthdir_x", F_LengthdirX, 2},
    {"lengthdir_y", F_LengthdirY, 2},
    {"point_distance_3d", F_PointDistance3D, 6},
    {"dot_product", F_DotProduct, 4},
    {"dot_product_normalised", F_DotProductNormalised, 4},
    {"dot_product_3d", F_DotProduct3D, 6},
    {"dot_product_3d_normalised", F_DotProduct3DNormalised, 6},
    {"math_set_epsilon", F_MathSetEpsilon, 1},
    {"math_get_epsilon", F_MathGetEpsilon, 0},
    {"angle_difference", F_AngleDifference, 2},
};

void InitMathFunctions()
{
    // Adds the whole table in one call, including the array, string and geometry builtins that are
    // implemented elsewhere. A row put in the middle would shift the function index of all rows
    // after it.
    Builtin_AddTable(MATH_BUILTINS);
    String_PrepareCase();
}
