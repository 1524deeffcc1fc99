// The tables of the registry file.
//
//   keys(id, parent, name, fold)   one row per key; roots have parent 0; names unique per parent
//                                  in their folded form, kept as created in `name`
//   vals(id, key, name, fold, type, wide, data)
//                                  one row per value, data byte for byte as set; `wide` tells
//                                  which family of call wrote it; id keeps the order of creation
//   settings(name, value)          the simulated computer's user and administrator right
#pragma once

#include <cstdint>

namespace registry {

class Connection;

inline constexpr int kSchemaVersion = 1;

// Fixed rows: the machine's tree and the tree of every user's own key.
inline constexpr std::int64_t kMachineRootId = 1;
inline constexpr std::int64_t kUsersRootId = 2;
// Stands for a key that does not exist yet (a user's tree before its first write): it has no
// subkeys and no values.
inline constexpr std::int64_t kNoKey = -1;

// Runs inside a write transaction.
void CreateSchema(Connection& connection);

}  // namespace registry
