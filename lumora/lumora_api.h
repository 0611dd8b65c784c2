// Marks the classes and functions that liblumora.so exports; everything else stays hidden.
#pragma once

#define LUMORA_API __attribute__((visibility("default")))
