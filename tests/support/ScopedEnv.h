/*
 * The old value is copied before the change and put back at the end, so scopes over one name must
 * end in reverse order.
 */
#pragma once
// Sets an environment variable (or removes it, for nullptr) for one scope.
#include <cstdlib>
#include <optional>
#include <string>

class TScopedEnv {
public:
    TScopedEnv(const char* AName, const char* AValue) : FName(AName)
    {
        if (const char* old = std::getenv(AName)) FOld = old;
        if (AValue) ::setenv(AName, AValue, 1);
        else ::unsetenv(AName);
    }
    ~TScopedEnv()
    {
        if (FOld) ::setenv(FName.c_str(), FOld->c_str(), 1);
        else ::unsetenv(FName.c_str());
    }
    TScopedEnv(const TScopedEnv&) = delete;
    TScopedEnv& operator=(const TScopedEnv&) = delete;

private:
    std::string FName;
    // No value means the variable was unset, unlike an empty one.
    std::optional<std::string> FOld;
};
