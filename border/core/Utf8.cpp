/*
 * The lead byte sets how many bytes must follow and narrows the first of them; validUtf8 steps
 * through text by the lengths found.
 */
#include "Utf8.h"

namespace border
{
int utf8CharacterLength (const unsigned char* s, int remaining) noexcept
{
    if (remaining <= 0 || s[0] == 0)
        return 0;
    const unsigned char c = s[0];
    if (c < 0x80)
        return 1;

    int extra = 0;
    unsigned char lo = 0x80, hi = 0xbf; // range of the first continuation byte
    if (c >= 0xc2 && c <= 0xdf)
        extra = 1;
    else if (c >= 0xe0 && c <= 0xef)
    {
        extra = 2;
        // E0 with a second byte under A0 would spell a value below U+0800, which fits in two
        // bytes.
        lo = c == 0xe0 ? 0xa0 : 0x80;
        hi = c == 0xed ? 0x9f : 0xbf;
    }
    else if (c >= 0xf0 && c <= 0xf4)
    {
        extra = 3;
        lo = c == 0xf0 ? 0x90 : 0x80;
        hi = c == 0xf4 ? 0x8f : 0xbf;
    }
    else
        return 0;

    // The length test comes first, so s[1] is read only when it exists.
    if (extra >= remaining || s[1] < lo || s[1] > hi)
        return 0;
    for (int k = 2; k <= extra; ++k)
        if (s[k] < 0x80 || s[k] > 0xbf)
            return 0;
    return extra + 1;
}

bool validUtf8 (const unsigned char* s, int n) noexcept
{
    // A zero length must end the walk, since i would stop advancing; empty text passes.
    for (int i = 0, length = 0; i < n; i += length)
        if ((length = utf8CharacterLength (s + i, n - i)) == 0)
            return false;
    return true;
}
} // namespace border
