/* A small C library that the FFI tests call: structures by value in the
 * shapes the ABI treats differently, and functions that call back. */
#include <pthread.h>
#include <stdint.h>
#include <string.h>

typedef struct { int32_t a, b; } Pair;
typedef struct { double x, y; } Vec2;
typedef struct { uint8_t r, g, b; } Rgb;
typedef struct { double m[4]; } Big;   /* returned in memory */

Pair vt_pair_swap(Pair p) { Pair q = { p.b, p.a }; return q; }
int32_t vt_pair_sum(Pair p) { return p.a + p.b; }
Vec2 vt_vec_scale(Vec2 v, double k) { Vec2 r = { v.x * k, v.y * k }; return r; }
/* Three bytes come back in a whole register. */
Rgb vt_rgb_make(int32_t r, int32_t g, int32_t b) { Rgb c = { (uint8_t)r, (uint8_t)g, (uint8_t)b }; return c; }
Big vt_big_make(double a) { Big b = { { a, a + 1, a + 2, a + 3 } }; return b; }
double vt_big_sum(Big b) { return b.m[0] + b.m[1] + b.m[2] + b.m[3]; }

uint32_t vt_all_ones(void) { return 0xffffffffu; }
int64_t vt_byte_arg(uint8_t b) { return b; }
int64_t vt_int_arg(int32_t i) { return i; }
double vt_float_arg(float f) { return f; }
const char* vt_null_str(void) { return 0; }

/* Callers of callbacks. */
int32_t vt_call_ii(int32_t (*f)(int32_t, int32_t), int32_t a, int32_t b) { return f(a, b); }
int32_t vt_call_twice(int32_t (*f)(int32_t), int32_t a) { int32_t x = f(a); return x + f(a); }
int64_t vt_call_str_len(const char* (*f)(void)) { const char* s = f(); return s ? (int64_t)strlen(s) : -1; }
double vt_call_dd(double (*f)(double), double x) { return f(x); }

struct thread_call { int32_t (*f)(int32_t); int32_t result; };
static void* thread_main(void* p) {
    struct thread_call* c = p;
    c->result = c->f(7);
    return 0;
}
/* Calls f(7) on a fresh thread and gives its result. */
int32_t vt_call_on_thread(int32_t (*f)(int32_t)) {
    struct thread_call c = { f, -1 };
    pthread_t t;
    if (pthread_create(&t, 0, thread_main, &c) != 0) return -2;
    pthread_join(t, 0);
    return c.result;
}
