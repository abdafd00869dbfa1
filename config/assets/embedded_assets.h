// The page build output compiled into the program (generated at build time by embed_assets).
#pragma once

#include "assets/asset_table.h"

namespace pomizell::assets {

// A fresh table over the program's stored assets; the bytes stay in the program's image.
AssetTable embedded_asset_table();

}  // namespace pomizell::assets
