// `lumora convert IN OUT [options] [operations...]`: loads IN through the graphics document,
// applies the operations in the order given and saves OUT in the format its extension (or
// --format) names; a multi-page input keeps its pages when the format holds them.
#pragma once

int RunConvertCommand(int argc, char** argv);
extern const char kConvertUsage[];
