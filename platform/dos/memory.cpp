// The four memory functions GCC may call on its own. Built with
// -fno-tree-loop-distribute-patterns, or GCC would turn these loops back into calls to
// themselves.
#include <stddef.h>

extern "C" {

void* memcpy(void* destination, const void* source, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    while (n--) {
        *d++ = *s++;
    }
    return destination;
}

void* memmove(void* destination, const void* source, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(destination);
    const unsigned char* s = static_cast<const unsigned char*>(source);
    // With the destination below the source, ascending order reads each overlapping byte before it
    // is overwritten.
    if (d < s) {
        while (n--) {
            *d++ = *s++;
        }
    } else {
        // Descending order protects an overlap the other way: for d = s + 1 and n = 3, index 2
        // goes first, then 1 and 0. The test sees n before the decrement, so n = 0 copies nothing.
        while (n--) {
            d[n] = s[n];
        }
    }
    return destination;
}

void* memset(void* destination, int value, size_t n)
{
    unsigned char* d = static_cast<unsigned char*>(destination);
    while (n--) {
        *d++ = static_cast<unsigned char>(value);
    }
    return destination;
}

int memcmp(const void* a, const void* b, size_t n)
{
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; n; --n, ++x, ++y) {
        if (*x != *y) {
            // Bytes compare as unsigned, so 0x80 against 0x7F gives 1, not a negative result.
            return *x - *y;
        }
    }
    return 0;
}
}
