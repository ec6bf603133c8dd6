#pragma once
// Why a capture was skipped as signed out: which cell found the sign-in
// screen, where, the password field it saw, and the app clock's part in it.

#include "VeltrixKit/Core/JsonFwd.h"
#include "VeltrixKit/Records/ElementFrame.h"

#include <optional>
#include <string>

namespace veltrix {

struct SignedOutEvidence {
    struct SecureField {
        std::optional<std::string> type = std::nullopt;
        std::optional<std::string> label = std::nullopt;
        std::optional<std::string> identifier = std::nullopt;
        std::optional<ElementFrame> frame = std::nullopt;
        std::optional<int> treeIndex = std::nullopt;  // walk-order number in the saved failure tree
        bool operator==(const SecureField&) const = default;
    };

    std::string foundBy{};                                  // the finding cell's id
    std::string simulator{};                                // the simulator's name
    std::optional<SecureField> secureField = std::nullopt;  // only on the finder's own record
    bool clockTurnedOff = false;
    std::optional<bool> clockWasOn = std::nullopt;

    bool operator==(const SignedOutEvidence&) const = default;
};

void decode(const json::Value& value, SignedOutEvidence::SecureField& field);
json::Node encode(const SignedOutEvidence::SecureField& field);
void decode(const json::Value& value, SignedOutEvidence& evidence);
json::Node encode(const SignedOutEvidence& evidence);

}  // namespace veltrix
