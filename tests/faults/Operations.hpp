/*
 * Declares the table type that maps operation names to makers, and the functions that each append
 * their own group of operations to a table passed in.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Operation.hpp"

namespace tovra::test::faults {

/// Each operation's name and maker.
using Operations = std::vector<std::pair<std::string, std::function<std::unique_ptr<Operation>()>>>;

void addBufferOperations(Operations& table);
void addObjectOperations(Operations& table);
void addSyncOperations(Operations& table);
void addContextOperations(Operations& table);

} // namespace tovra::test::faults
