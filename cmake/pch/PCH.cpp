// Compiles the programs' and libraries' shared precompiled header; it holds no code.
