/* TestExtension: a small native library that the tests call through external_define and extension
   packages: reals, texts, mixes of both, sixteen reals, a null text, and a log of the calls made. */
#include <stdio.h>
#include <string.h>

static char s_Log[256];
static char s_Text[256];
static int s_Calls;
static int s_Registered;
static void* s_Callbacks[4];

static void Log(const char* entry)
{
    strncat(s_Log, entry, sizeof s_Log - strlen(s_Log) - 1);
}

double ext_add(double a, double b)
{
    s_Calls++;
    return a + b;
}

double ext_sum16(double a, double b, double c, double d, double e, double f, double g, double h, double i, double j,
                 double k, double l, double m, double n, double o, double p)
{
    s_Calls++;
    /* Weighted, so that an argument in the wrong place shows. */
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g + 8 * h + 9 * i + 10 * j + 11 * k + 12 * l + 13 * m +
           14 * n + 15 * o + 16 * p;
}

double ext_sum5(double a, double b, double c, double d, double e)
{
    s_Calls++;
    return a + 2 * b + 3 * c + 4 * d + 5 * e;
}

/* The answer lives in one buffer that the next call overwrites: the caller must copy it. */
const char* ext_greet(const char* name)
{
    s_Calls++;
    snprintf(s_Text, sizeof s_Text, "hello %s", name);
    return s_Text;
}

double ext_length(const char* text)
{
    s_Calls++;
    return (double)strlen(text);
}

/* string, real, string, real -> string */
const char* ext_mix(const char* a, double b, const char* c, double d)
{
    s_Calls++;
    snprintf(s_Text, sizeof s_Text, "%s%g%s%g", a, b, c, d);
    return s_Text;
}

const char* ext_null(void)
{
    s_Calls++;
    return NULL;
}

double ext_calls(void)
{
    return s_Calls;
}

double ext_init(void)
{
    Log("init;");
    return 1;
}

double ext_final(void)
{
    Log("final;");
    return 1;
}

const char* ext_log(void)
{
    return s_Log;
}

double ext_clear_log(void)
{
    s_Log[0] = '\0';
    return 0;
}

/* Called by the runner at each definition with its four entry points. */
void Ext_RegisterCallbacks(void* post, void* build, void* addReal, void* addString)
{
    s_Registered++;
    s_Callbacks[0] = post;
    s_Callbacks[1] = build;
    s_Callbacks[2] = addReal;
    s_Callbacks[3] = addString;
}

/* Another case: the runner must not call this one on its own. */
void registercallbacks(void* a, void* b, void* c, void* d)
{
    (void)a, (void)b, (void)c, (void)d;
    s_Registered += 100;
}

double ext_registered(void)
{
    return s_Registered;
}

/* Builds a ds map through the entry point the runner handed over: {"answer": 42, "word": "yes"}. */
double ext_build_map(void)
{
    typedef int (*TBuildDsMap)(int, ...);
    if (s_Callbacks[1] == NULL) return -1;
    return ((TBuildDsMap)s_Callbacks[1])(2, "answer", 42.0, (const char*)NULL, "word", 0.0, "yes");
}
