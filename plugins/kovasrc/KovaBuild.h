// What differs between the two builds of the plug-in: its registry name, the
// prefix of its server strings and its library file name.
#pragma once

#include "platform/kovaclient/KovaClient.h"

#if KOVACLIENT_RELEASE >= 80
inline constexpr char kKovaTypeName[] = "Kova80";
inline constexpr char kKovaServerPrefix[] = "Kova80:";
inline constexpr char kKovaFileName[] = "kovasrc80.dll";
#else
inline constexpr char kKovaTypeName[] = "Kova30";
inline constexpr char kKovaServerPrefix[] = "Kova30:";
inline constexpr char kKovaFileName[] = "kovasrc302.dll";
#endif
