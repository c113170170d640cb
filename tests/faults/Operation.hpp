#pragma once

#include <memory>
#include <string>
#include <vector>

// One library operation run by the fault driver: made ready without a fault, run with one,
// then judged through GL itself.
namespace tovra::test::faults {

class Operation {
public:
    Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;
    virtual ~Operation() = default;

    /// Makes the objects the operation works on (no fault is armed).
    virtual void setUp() {}
    /// Records, through GL, what the objects hold before the operation.
    virtual void snapshot() {}
    /// The operation itself, run with the fault armed (and again without, to see that the
    /// objects still work).
    virtual void run() = 0;
    /// The texts the operation may throw after a fault, as documented.
    [[nodiscard]] virtual std::vector<std::string> documented() const = 0;
    /// "" when the objects hold what a successful run gives, else what differs.
    [[nodiscard]] virtual std::string checkDone() const = 0;
    /// "" when the objects hold what `snapshot` found, after a run that threw `what`.
    [[nodiscard]] virtual std::string checkUnchanged(const std::string& what) const = 0;
    /// Destroys the objects.
    virtual void tearDown() = 0;
};

/// The operation of that name, or null.
std::unique_ptr<Operation> makeOperation(const std::string& name);

/// Every operation's name.
const std::vector<std::string>& operationNames();

/// The GL functions the shim can make fail.
const std::vector<std::string>& faultableFunctions();

/// Those of them the demo calls.
const std::vector<std::string>& demoFaultableFunctions();

} // namespace tovra::test::faults
