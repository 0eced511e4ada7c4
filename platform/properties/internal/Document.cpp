#include "platform/properties/internal/Document.h"

#include <expat.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <utility>

#include "platform/properties/internal/Base64.h"
#include "platform/properties/internal/Failure.h"

namespace ox::props {
namespace {

constexpr std::string_view kListTag = "PropList";
constexpr std::string_view kPropertyTag = "Property";
constexpr std::string_view kValueTag = "Value";
constexpr std::string_view kTranslationTag = "Translation";
constexpr std::string_view kEncodedSuffix = "-base64";
constexpr std::array<std::string_view, 4> kLimitAttributes = {"min", "max", "step", "default"};

struct TypeName {
    ValueType type;
    std::string_view name;
};
constexpr TypeName kTypeNames[] = {
    {ValueType::Int, "int"}, {ValueType::Int64, "int64"}, {ValueType::Double, "double"}, {ValueType::String, "string"}};

// Texts are bytes of no known encoding, so all but plain ASCII is written in base 64.
bool isPlain(std::string_view text) {
    return std::ranges::all_of(text, [](char c) { return (c >= ' ' && c <= '~') || c == '\n'; });
}

class XmlWriter {
public:
    std::string write(const StoredComponent& list) {
        m_xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        component(list, 0);
        return std::move(m_xml);
    }

private:
    void component(const StoredComponent& stored, std::size_t depth) {
        const std::string_view tag = stored.isList() ? kListTag : kPropertyTag;
        open(tag, depth);
        attributes(stored);
        m_xml += ">\n";
        for (const Translation& entry : stored.dictionary) {
            open(kTranslationTag, depth + 1);
            attribute("name", entry.name);
            attribute("value", std::to_string(entry.value));
            m_xml += "/>\n";
        }
        for (const StoredValue& each : stored.values) {
            value(stored, each, depth + 1);
        }
        for (const StoredComponent& entry : stored.entries) {
            component(entry, depth + 1);
        }
        m_xml.append(depth, '\t');
        close(tag);
    }

    void attributes(const StoredComponent& stored) {
        attribute("name", stored.name);
        if (!stored.isList()) {
            attribute("type", std::ranges::find(kTypeNames, stored.type, &TypeName::type)->name);
        }
        attribute("index", std::to_string(stored.index));
        attribute("flags", formatValue(ValueType::Int64, {stored.flags}, "0x%x"));
        for (std::size_t i = 0; i < stored.limits.size(); ++i) {
            if (stored.limits[i]) {
                attribute(kLimitAttributes[i], formatValue(stored.type, *stored.limits[i]));
            }
        }
        attribute("inherited", stored.inherited ? "1" : "");
        attribute("format", stored.format);
        attribute("doc", stored.doc);
    }

    void value(const StoredComponent& property, const StoredValue& stored, std::size_t depth) {
        const std::string text = formatValue(property.type, stored.value);
        const bool plain = isPlain(text);
        open(kValueTag, depth);
        attribute("name", stored.name);
        attribute("encoding", plain ? "" : "base64");
        m_xml += '>';
        if (plain) {
            escaped(text);
        } else {
            m_xml += toBase64(text);
        }
        close(kValueTag);
    }

    void open(std::string_view tag, std::size_t depth) { m_xml.append(depth, '\t').append("<").append(tag); }
    void close(std::string_view tag) { m_xml.append("</").append(tag).append(">\n"); }

    // An empty one is left out.
    void attribute(std::string_view name, std::string_view text) {
        if (text.empty()) {
            return;
        }
        const bool plain = isPlain(text);
        m_xml.append(" ").append(name).append(plain ? "" : kEncodedSuffix).append("=\"");
        escaped(plain ? std::string(text) : toBase64(text));
        m_xml += '"';
    }

    void escaped(std::string_view text) {
        for (const char c : text) {
            if (c == '<' || c == '>' || c == '&' || c == '"' || c == '\n') {
                m_xml += "&#" + std::to_string(c) + ";";
            } else {
                m_xml += c;
            }
        }
    }

    std::string m_xml;
};

template <class T>
T wellFormed(std::optional<T> parsed) {
    require(parsed.has_value(), PropError::InvalidFileContent);
    return std::move(*parsed);
}

Value parseValue(ValueType type, std::string text) {
    return type == ValueType::String ? Value::ofText(std::move(text)) : wellFormed(parseNumber(type, text));
}

class Attributes {
public:
    explicit Attributes(const XML_Char** pairs) : m_pairs(pairs) {}

    std::optional<std::string> find(std::string_view name) const {
        for (const XML_Char** pair = m_pairs; *pair != nullptr; pair += 2) {
            const std::string_view key = pair[0];
            if (key == name) {
                return pair[1];
            }
            if (key.starts_with(name) && key.substr(name.size()) == kEncodedSuffix) {
                return wellFormed(fromBase64(pair[1]));
            }
        }
        return std::nullopt;
    }
    std::string text(std::string_view name) const { return find(name).value_or(""); }

    template <class T>
    T number(std::string_view name, T fallback) const {
        const auto found = find(name);
        const std::int64_t value = found ? parseValue(ValueType::Int64, *found).bits : fallback;
        require(std::in_range<T>(value), PropError::InvalidFileContent);
        return static_cast<T>(value);
    }

private:
    const XML_Char** m_pairs;
};

// Elements that it does not know are passed over, as is the hierarchy table of a settings file.
class XmlReader {
public:
    StoredComponent read(std::string_view xml) {
        require(m_parser != nullptr, PropError::CantAccessData);
        XML_SetUserData(m_parser.get(), this);
        XML_SetElementHandler(m_parser.get(), &guarded<&XmlReader::start>, &guarded<&XmlReader::end>);
        XML_SetCharacterDataHandler(m_parser.get(), &guarded<&XmlReader::characters>);
        XML_SetStartDoctypeDeclHandler(m_parser.get(), &guarded<&XmlReader::refuseDoctype>);

        constexpr std::size_t kBlockSize = std::size_t{1} << 20;
        XML_Status status = XML_STATUS_OK;
        do {
            const std::string_view block = xml.substr(0, kBlockSize);
            xml.remove_prefix(block.size());
            status = XML_Parse(m_parser.get(), block.data(), static_cast<int>(block.size()), xml.empty());
        } while (status == XML_STATUS_OK && !xml.empty());

        if (m_failure) {
            std::rethrow_exception(m_failure);
        }
        require(status == XML_STATUS_OK, PropError::InvalidFileContent);
        return wellFormed(std::move(m_result));
    }

private:
    static constexpr std::size_t kDeepestNesting = 64;

    // An exception must not unwind through the parser.
    template <auto Member, class... Args>
    static void guarded(void* user, Args... args) {
        auto& reader = *static_cast<XmlReader*>(user);
        try {
            if (!reader.m_failure) {
                (reader.*Member)(args...);
            }
        } catch (...) {
            reader.m_failure = std::current_exception();
            XML_StopParser(reader.m_parser.get(), XML_FALSE);
        }
    }

    void refuseDoctype(const XML_Char*, const XML_Char*, const XML_Char*, int) {
        throw Failure{PropError::InvalidFileContent};
    }

    bool inProperty() const { return !m_open.empty() && !m_open.back().isList(); }

    void start(const XML_Char* tag, const XML_Char** pairs) {
        const Attributes attributes(pairs);
        require(!m_inValue, PropError::InvalidFileContent);
        if (tag == kListTag || tag == kPropertyTag) {
            require(!inProperty() && m_open.size() < kDeepestNesting && (tag == kListTag || !m_open.empty()),
                    PropError::InvalidFileContent);
            m_open.push_back(describe(attributes, tag == kListTag));
        } else if (tag == kTranslationTag) {
            require(inProperty() && isInteger(m_open.back().type), PropError::InvalidFileContent);
            m_open.back().dictionary.push_back(
                {attributes.text("name"), parseValue(m_open.back().type, attributes.text("value")).bits});
        } else if (tag == kValueTag) {
            require(inProperty(), PropError::InvalidFileContent);
            m_open.back().values.emplace_back().name = attributes.text("name");
            m_encoded = attributes.text("encoding") == "base64";
            m_inValue = true;
        }
    }

    static StoredComponent describe(const Attributes& attributes, bool isList) {
        StoredComponent stored;
        stored.name = attributes.text("name");
        stored.index = attributes.number("index", stored.index);
        stored.flags = attributes.number("flags", stored.flags);
        stored.doc = attributes.text("doc");
        if (isList) {
            return stored;
        }
        const auto* type = std::ranges::find(kTypeNames, std::string_view(attributes.text("type")), &TypeName::name);
        require(type != std::end(kTypeNames), PropError::InvalidFileContent);
        stored.type = type->type;
        stored.format = attributes.text("format");
        stored.inherited = attributes.number("inherited", 0) != 0;
        for (std::size_t i = 0; i < stored.limits.size(); ++i) {
            if (auto limit = attributes.find(kLimitAttributes[i])) {
                stored.limits[i] = parseValue(stored.type, std::move(*limit));
            }
        }
        return stored;
    }

    void characters(const XML_Char* text, int length) {
        if (m_inValue) {
            m_text.append(text, static_cast<std::size_t>(length));
        }
    }

    void end(const XML_Char* tag) {
        if (tag == kValueTag) {
            std::string text = std::exchange(m_text, {});
            StoredComponent& property = m_open.back();
            property.values.back().value =
                parseValue(property.type, m_encoded ? wellFormed(fromBase64(text)) : std::move(text));
            m_inValue = false;
        } else if (tag == kListTag || tag == kPropertyTag) {
            StoredComponent done = std::move(m_open.back());
            m_open.pop_back();
            if (!m_open.empty()) {
                m_open.back().entries.push_back(std::move(done));
            } else if (!m_result) {
                m_result = std::move(done);
            }
        }
    }

    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> m_parser{XML_ParserCreate(nullptr), &XML_ParserFree};
    std::vector<StoredComponent> m_open;
    std::optional<StoredComponent> m_result;
    std::string m_text;
    bool m_inValue = false;
    bool m_encoded = false;
    std::exception_ptr m_failure;
};

}  // namespace

const StoredComponent* StoredComponent::entryNamed(std::string_view wanted) const {
    const auto found = std::ranges::find(entries, wanted, &StoredComponent::name);
    return found != entries.end() ? &*found : nullptr;
}

std::string toXml(const StoredComponent& list) {
    return XmlWriter().write(list);
}

StoredComponent fromXml(std::string_view xml) {
    return XmlReader().read(xml);
}

}  // namespace ox::props
