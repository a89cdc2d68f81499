#pragma once

// Symbols of the platform libraries are hidden unless marked.
#define PLATFORM_API __attribute__((visibility("default")))
