#include "StateBlob.h"

#include "core/Utf8.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace border
{
namespace
{
constexpr uint32_t kMagic = 0x21324356; // the framework's XML-in-binary header

uint32_t readLittleEndian (const unsigned char* p) noexcept
{
    return static_cast<uint32_t> (p[0]) | static_cast<uint32_t> (p[1]) << 8 | static_cast<uint32_t> (p[2]) << 16
        | static_cast<uint32_t> (p[3]) << 24;
}

/** Every '&' starts a complete reference: &name; or &#digits; or &#xhex;. */
bool wellFormedReferences (const char* s, int n) noexcept
{
    constexpr int kMaxReference = 10;
    for (int i = 0; i < n; ++i)
    {
        if (s[i] != '&')
            continue;
        int j = i + 1;
        const bool numeric = j < n && s[j] == '#';
        const bool hex = numeric && j + 1 < n && (s[j + 1] == 'x' || s[j + 1] == 'X');
        j += numeric ? (hex ? 2 : 1) : 0;
        const int first = j;
        while (j < n && j - i <= kMaxReference
               && (hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (s[j])) >= 0
                       : numeric ? (s[j] >= '0' && s[j] <= '9')
                                 : juce::CharacterFunctions::isLetter (s[j])))
            ++j;
        if (j == first || j >= n || s[j] != ';')
            return false;
        i = j;
    }
    return true;
}

/** Our states never declare a document type, entities or character data sections: the parser
    expands entities recursively, so a document type can make it recurse without end. Comments
    ("<!--") are the only markup of that family we accept. */
bool noDocumentType (const char* s, int n) noexcept
{
    for (int i = 0; i + 1 < n; ++i)
        if (s[i] == '<' && s[i + 1] == '!' && ! (i + 3 < n && s[i + 2] == '-' && s[i + 3] == '-'))
            return false;
    return true;
}

/** One root element, complete, nesting no deeper than the limit; counted on the raw text with
    quotes, comments and declarations respected. */
bool oneCompleteRoot (const char* s, int n, int limit) noexcept
{
    int depth = 0;
    bool rootClosed = false;
    for (int i = 0; i < n; ++i)
    {
        if (s[i] != '<')
            continue;
        if (i + 1 < n && (s[i + 1] == '!' || s[i + 1] == '?'))
            continue; // comments, declarations and processing instructions do not nest
        if (rootClosed)
            return false; // a second root, or a stray closing tag
        if (i + 1 < n && s[i + 1] == '/')
        {
            rootClosed = --depth == 0;
            if (depth < 0)
                return false;
            continue;
        }
        char quote = 0;
        int j = i + 1;
        for (; j < n; ++j)
        {
            if (quote != 0)
                quote = s[j] == quote ? 0 : quote;
            else if (s[j] == '"' || s[j] == '\'')
                quote = s[j];
            else if (s[j] == '>')
                break;
        }
        if (j >= n)
            return false; // a tag that never closes
        if (s[j - 1] == '/')
            rootClosed = depth == 0;
        else if (++depth > limit)
            return false;
        i = j;
    }
    return rootClosed;
}
} // namespace

std::unique_ptr<juce::XmlElement> readXmlBlob (const void* data, int sizeInBytes, const juce::String& rootTag)
{
    if (data == nullptr || sizeInBytes <= kHeaderBytes)
        return nullptr;
    const auto* bytes = static_cast<const unsigned char*> (data);
    const uint32_t declared = readLittleEndian (bytes + 4);
    if (readLittleEndian (bytes) != kMagic || declared == 0 || declared > static_cast<uint32_t> (kMaxTextBytes)
        || declared > static_cast<uint32_t> (sizeInBytes - kHeaderBytes))
        return nullptr;

    const int length = static_cast<int> (declared);
    const auto* text = reinterpret_cast<const char*> (bytes + kHeaderBytes);
    if (! validUtf8 (bytes + kHeaderBytes, length) || ! noDocumentType (text, length)
        || ! wellFormedReferences (text, length) || ! oneCompleteRoot (text, length, kMaxDepth))
        return nullptr;

    juce::XmlDocument document (juce::String::fromUTF8 (text, length));
    auto root = document.getDocumentElement();
    if (root == nullptr || document.getLastParseError().isNotEmpty()
        || (rootTag.isNotEmpty() && ! root->getTagName().equalsIgnoreCase (rootTag)))
        return nullptr;
    return root;
}

std::optional<juce::MemoryBlock> decodeLengthPrefixedBase64 (const char* text, size_t size)
{
    // The framework's encoder writes the byte count, a dot, then one character per six bits.
    constexpr size_t kMaxDigits = 7;
    constexpr const char* kAlphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    if (text == nullptr)
        return std::nullopt;
    size_t digits = 0, bytes = 0;
    while (digits < size && digits <= kMaxDigits && text[digits] >= '0' && text[digits] <= '9')
        bytes = bytes * 10 + static_cast<size_t> (text[digits++] - '0');
    if (digits == 0 || digits > kMaxDigits || digits >= size || text[digits] != '.' || bytes == 0
        || bytes > static_cast<size_t> (kMaxBlobBytes))
        return std::nullopt;

    const char* encoded = text + digits + 1;
    const size_t available = size - digits - 1;
    const size_t length = std::find (encoded, encoded + available, '\0') - encoded;
    if (length != (bytes * 8 + 5) / 6
        || ! std::all_of (encoded, encoded + length, [=] (char c) { return std::strchr (kAlphabet, c) != nullptr; }))
        return std::nullopt;
    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (juce::String::fromUTF8 (text, static_cast<int> (digits + 1 + length)))
        || blob.getSize() != bytes)
        return std::nullopt;
    return blob;
}

std::optional<double> finiteAttribute (const juce::XmlElement& element, const juce::String& name)
{
    if (! element.hasAttribute (name))
        return std::nullopt;
    const double value = element.getDoubleAttribute (name);
    if (! std::isfinite (value))
        return std::nullopt;
    return value;
}
} // namespace border
