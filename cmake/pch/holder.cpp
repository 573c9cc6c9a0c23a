// The precompiled headers' holder: a target of its own only to build them
// once for every target that reuses them (cmake/LumidotPch.cmake).
