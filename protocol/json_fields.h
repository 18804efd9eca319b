/*
 * Reads typed values out of a parsed JSON object and turns protocol values back into JSON. The
 * readers look a key up through find and throw a FieldError naming the key when the value is
 * missing where required, of the wrong type or out of range, so the code that decodes messages
 * must catch it. The optional readers take an absent key and an explicit null as the same thing.
 * The writers go the other way and hold no checks, since their input is already typed.
 */
#pragma once
// Typed reads of JSON fields that report a wrong type instead of throwing on the caller.

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "protocol/messages.h"

namespace protocol::detail {

/// Thrown inside decoding only; turned into a DecodeError at the boundary.
struct FieldError {
    // Text for the peer that sent the message; it becomes the message of the DecodeError.
    std::string message;
};

// The pointer leads into the object's own storage, so it is valid only while that object lives
// unchanged. A null value is still found; only an absent key gives nullptr.
inline const nlohmann::json* find(const nlohmann::json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// Null counts as a wrong type here, and an empty text is accepted.
inline std::string requireString(const nlohmann::json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value || !value->is_string())
        throw FieldError{std::string("field '") + key + "' must be text"};
    return value->get<std::string>();
}

// Only absence and null give nullopt; a number under the key is an error, not a missing value.
inline std::optional<std::string> optionalString(const nlohmann::json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_string())
        throw FieldError{std::string("field '") + key + "' must be text"};
    return value->get<std::string>();
}

// Both bounds are inclusive, and high must not be negative because it is cast to unsigned below. A
// number written as 2.0 is a float to the parser and is refused. With 0 to 255, 300 fails the last
// check, while 18446744073709551615 fails the unsigned one; get<int64_t> would have made it -1.
inline int64_t requireInteger(const nlohmann::json& object, const char* key, int64_t low,
                              int64_t high) {
    const auto* value = find(object, key);
    if (!value || !value->is_number_integer())
        throw FieldError{std::string("field '") + key + "' must be an integer"};
    // Unsigned values above int64 range come back as negative through get<int64_t>.
    if (value->is_number_unsigned() && value->get<uint64_t>() > static_cast<uint64_t>(high))
        throw FieldError{std::string("field '") + key + "' is out of range"};
    const auto number = value->get<int64_t>();
    if (number < low || number > high)
        throw FieldError{std::string("field '") + key + "' is out of range"};
    return number;
}

// Only true and false pass; 0, 1 and "true" are type errors.
inline std::optional<bool> optionalBool(const nlohmann::json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value || value->is_null())
        return std::nullopt;
    if (!value->is_boolean())
        throw FieldError{std::string("field '") + key + "' must be true or false"};
    return value->get<bool>();
}

// Builds on optionalBool, so null is refused here with the same text as a wrong type.
inline bool requireBool(const nlohmann::json& object, const char* key) {
    const auto value = optionalBool(object, key);
    if (!value)
        throw FieldError{std::string("field '") + key + "' must be true or false"};
    return *value;
}

// One item that is not text refuses the whole list. Order, duplicates and empty texts are kept.
inline std::vector<std::string> requireStrings(const nlohmann::json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value || !value->is_array())
        throw FieldError{std::string("field '") + key + "' must be a list of texts"};
    std::vector<std::string> out;
    out.reserve(value->size());
    for (const auto& item : *value) {
        if (!item.is_string())
            throw FieldError{std::string("field '") + key + "' must be a list of texts"};
        out.push_back(item.get<std::string>());
    }
    return out;
}

// Properties hold 32-bit integers or text, so 3000000000 is refused rather than wrapped, and
// booleans, floats, null and nested values fall through to the final throw.
inline PropertyValue toPropertyValue(const nlohmann::json& value, const std::string& key) {
    if (value.is_string())
        return value.get<std::string>();
    if (value.is_number_integer()) {
        if (value.is_number_unsigned() &&
            value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            throw FieldError{"property '" + key + "' is out of the 32-bit range"};
        const auto number = value.get<int64_t>();
        if (number < std::numeric_limits<int32_t>::min() ||
            number > std::numeric_limits<int32_t>::max())
            throw FieldError{"property '" + key + "' is out of the 32-bit range"};
        return static_cast<int32_t>(number);
    }
    throw FieldError{"property '" + key + "' must be an integer or text"};
}

// An empty object is valid and gives an empty set; null for a single property is an error, unlike
// in requireChanges.
inline Properties requireProperties(const nlohmann::json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value || !value->is_object())
        throw FieldError{std::string("field '") + key + "' must be an object"};
    Properties out;
    for (const auto& [name, item] : value->items())
        out.emplace(name, toPropertyValue(item, name));
    return out;
}

// A null item is kept as an entry without a value, so it stays distinct from a key that was not
// sent at all.
inline PropertyChanges requireChanges(const nlohmann::json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value || !value->is_object())
        throw FieldError{std::string("field '") + key + "' must be an object"};
    PropertyChanges out;
    for (const auto& [name, item] : value->items()) {
        if (item.is_null())
            out.emplace(name, std::nullopt);
        else
            out.emplace(name, toPropertyValue(item, name));
    }
    return out;
}

// Integers go through toPropertyValue for its 32-bit check, so std::get cannot fail: an integer
// input comes back as int32_t or throws.
inline EventContent optionalContent(const nlohmann::json& object, const char* key) {
    const auto* value = find(object, key);
    if (!value || value->is_null())
        return std::monostate{};
    if (value->is_string())
        return value->get<std::string>();
    if (value->is_number_integer()) {
        const auto v = toPropertyValue(*value, key);
        return std::get<int32_t>(v);
    }
    throw FieldError{std::string("field '") + key + "' must be absent, an integer or text"};
}

inline nlohmann::json toJson(const PropertyValue& value) {
    return std::visit([](const auto& v) { return nlohmann::json(v); }, value);
}

inline nlohmann::json toJson(const Properties& properties) {
    auto out = nlohmann::json::object();
    for (const auto& [key, value] : properties)
        out[key] = toJson(value);
    return out;
}

// The reverse of requireChanges: an entry without a value is written as null instead of being left
// out.
inline nlohmann::json toJson(const PropertyChanges& changes) {
    auto out = nlohmann::json::object();
    for (const auto& [key, value] : changes)
        out[key] = value ? toJson(*value) : nlohmann::json(nullptr);
    return out;
}

// Writes no key at all for empty content, which optionalContent reads back as empty.
inline void putContent(nlohmann::json& object, const EventContent& content) {
    if (const auto* number = std::get_if<int32_t>(&content))
        object["content"] = *number;
    else if (const auto* text = std::get_if<std::string>(&content))
        object["content"] = *text;
}

} // namespace protocol::detail
