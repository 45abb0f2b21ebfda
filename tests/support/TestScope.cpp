#include "support/TestScope.h"

#include <gtest/gtest.h>
#include <memory>

namespace quorbis {

namespace {

std::unique_ptr<QObject> &Scope()
{
    static std::unique_ptr<QObject> scope = std::make_unique<QObject>();
    return scope;
}

// A fresh scope for every test; the old one, and every timer on it, goes at its end.
class ScopeListener : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { Scope() = std::make_unique<QObject>(); }
    void OnTestEnd(const ::testing::TestInfo &) override { Scope() = std::make_unique<QObject>(); }
};

} // namespace

QObject &TestScope()
{
    return *Scope();
}

void InstallTestScope()
{
    // GoogleTest owns its listeners.
    ::testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<ScopeListener>().release());
}

} // namespace quorbis
