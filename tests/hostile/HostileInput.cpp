#include "HostileInput.h"

#include "state/StateBlob.h"

#include <cmath>
#include <unistd.h>

namespace hostile
{
juce::MemoryBlock blobOf (const std::string& text)
{
    juce::MemoryBlock out;
    const uint32_t magic = 0x21324356, length = static_cast<uint32_t> (text.size());
    out.append (&magic, 4);
    out.append (&length, 4);
    out.append (text.data(), text.size());
    out.append ("", 1);
    return out;
}

std::vector<std::pair<std::string, std::string>> documentTypeTexts (const std::string& root)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    std::string laughs = "<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i)
    {
        laughs += "<!ENTITY l" + std::to_string (i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&l" + std::to_string (i - 1) + ";";
        laughs += "\">";
    }
    const std::string open = "<!DOCTYPE " + root + " [";
    return {
        { "an entity that names itself", head + open + "<!ENTITY a \"&a;\">]><" + root + " keySource=\"&a;\"/>" },
        { "two entities naming each other", head + open + "<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">]><" + root + " name=\"&a;\"/>" },
        { "an entity of an unknown name", head + open + "<!ENTITY a \"&xa;\">]><" + root + " keySource=\"&a;\"/>" },
        { "nine levels of ten", head + open + laughs + "]><" + root + " keySource=\"&l9;\"/>" },
        { "a plain entity", head + open + "<!ENTITY k \"KICK\">]><" + root + " keySource=\"&k;\" name=\"&k;\"/>" },
        { "an entity from a file", head + open + "<!ENTITY x SYSTEM \"file:///etc/hostname\">]><" + root + " keySource=\"&x;\"/>" },
        { "a document type alone", head + "<!DOCTYPE " + root + "><" + root + " keySource=\"KICK\"/>" },
        { "a character data section", head + "<" + root + " keySource=\"KICK\"><![CDATA[x]]></" + root + ">" },
        { "an entity in a parameter", head + open + "<!ENTITY v \"-30\">]><" + root + "><PARAM id=\"thrA\" value=\"&v;\"/></" + root + ">" },
    };
}

juce::MemoryBlock ownSenderState()
{
    return blobOf ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <QFSEND name=\"HOSTILE" + std::to_string (::getpid())
                   + "\" user=\"1\"/>");
}

std::string finite (const std::vector<float>& samples, const char* what)
{
    for (size_t i = 0; i < samples.size(); ++i)
        if (! std::isfinite (samples[i]))
            return std::string (what) + ": sample " + std::to_string (i) + " is not finite";
    return {};
}

std::string sane (const void* blob, size_t size, const char* root, const std::map<juce::String, std::pair<float, float>>& bounds)
{
    const auto xml = state::readXmlBlob (blob, static_cast<int> (size), root);
    if (xml == nullptr)
        return "the next save is not a state of ours";
    for (const auto* param : xml->getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = param->getStringAttribute ("id");
        const double value = param->getDoubleAttribute ("value");
        const auto range = bounds.find (id);
        if (! std::isfinite (value)
            || (range != bounds.end() && (value < range->second.first - 1e-4 || value > range->second.second + 1e-4)))
            return "the next save holds " + id.toStdString() + " = " + param->getStringAttribute ("value").toStdString();
    }
    return {};
}

void expectNone (const std::vector<testsupport::CaseFailure>& failures, const std::function<std::string (int)>& caseName)
{
    for (const auto& failure : failures)
        ADD_FAILURE() << caseName (failure.index) << ": " << failure.what;
}
} // namespace hostile
