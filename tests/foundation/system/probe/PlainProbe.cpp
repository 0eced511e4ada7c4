// Exports one function under an unmangled C name, answering 7.
extern "C" [[gnu::visibility("default")]] int oxProbeAnswer() {
    return 7;
}
