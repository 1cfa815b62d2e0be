#pragma once
// Reading the saved-state blobs both plug-ins store in host projects. A blob comes from outside
// (a project file, a preset, another program): it is checked completely before the framework's
// XML parser sees it, and anything damaged is refused whole, so that it changes nothing.

#include <juce_core/juce_core.h>

#include <memory>

namespace border
{
/** Our states are a few kilobytes, two levels deep; these bounds keep a hostile blob cheap. */
inline constexpr int kMaxTextBytes = 256 * 1024;
inline constexpr int kMaxDepth = 8;
/** The framework's blob header (magic and text length), and the largest blob: header, text and
    its terminating zero. */
inline constexpr int kHeaderBytes = 8;
inline constexpr int kMaxBlobBytes = kHeaderBytes + kMaxTextBytes + 1;

/** The root element of a blob in the framework's XML-in-binary format whose root tag is rootTag
    (any case; any tag when rootTag is empty); null when the blob is truncated (shorter than its header declares),
   oversized, not valid UTF-8, declares a document type or entities, holds a malformed character reference, nests deeper
   than kMaxDepth or is not a complete document. Message thread. */
std::unique_ptr<juce::XmlElement> readXmlBlob (const void* data, int sizeInBytes, const juce::String& rootTag);

/** The blob in the framework's length-prefixed base64 text ("123.xyz…", as earlier LV2 sessions
    stored it), or nothing when the prefix is not a plain length within our bounds or the text
    does not hold exactly that many bytes. */
std::optional<juce::MemoryBlock> decodeLengthPrefixedBase64 (const char* text, size_t size);

/** A numeric attribute, or nothing when it is absent or not a finite number. */
std::optional<double> finiteAttribute (const juce::XmlElement& element, const juce::String& name);
} // namespace border
