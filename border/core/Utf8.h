#pragma once
// Strict UTF-8 for text that comes from outside (saved states, names on the key bus).

namespace border
{
/** Length in bytes of the valid, non-NUL UTF-8 character at s (1 to 4), or 0 when the bytes
    there are not one: stray continuation bytes, overlong forms, surrogates, values above
    U+10FFFF, or a character cut off by the end (remaining bytes). */
int utf8CharacterLength (const unsigned char* s, int remaining) noexcept;

/** Whether the n bytes at s are whole, valid, non-NUL UTF-8 characters, every one. */
bool validUtf8 (const unsigned char* s, int n) noexcept;
} // namespace border
