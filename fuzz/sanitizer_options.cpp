// Undefined behaviour ends the run like any other finding (the libraries are
// built with recoverable checks).
extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }
