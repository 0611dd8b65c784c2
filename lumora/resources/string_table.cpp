#include "lumora/resources/string_table.h"

#include "platform/user/string_table_registrar.h"

namespace {

const STRING_RESOURCE kLumoraStrings[] = {
    {IDS_MIME_JPEG, "image/jpeg"}, {IDS_MIME_GIF, "image/gif"},   {IDS_MIME_BMP, "image/bmp"},
    {IDS_MIME_XBM, "image/xbm"},   {IDS_MIME_TIFF, "image/tiff"}, {IDS_MIME_PNG, "image/png"},
};

// Registered when the library is loaded, withdrawn when it is unloaded, like an extension module.
const CStringTableRegistrar g_lumoraStrings(kLumoraStrings);

}  // namespace

HINSTANCE LumoraModuleHandle() { return g_lumoraStrings.GetModule(); }
