#pragma once

namespace app {

// The address of the function `name` in the shared library `soname`, which is opened on the first such call rather
// than loaded and relocated at the program's start with the libraries it needs. Null when the library or the
// function is missing.
void* library_function(const char* soname, const char* name);

template <class F> F* library_function(const char* soname, const char* name) {
    return reinterpret_cast<F*>(library_function(soname, name));
}

} // namespace app
