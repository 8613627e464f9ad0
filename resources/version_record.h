// The program's version record: what the desktop entry, the About box and
// `lockweave --version` report.
#pragma once

namespace lw::res {

inline constexpr int kVersionMajor = 0;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionPatch = 2;
inline constexpr int kVersionBuild = 0;
inline constexpr const char kVersionText[] = "0.0.2";
inline constexpr const char kFileVersion[] = "0.0.2.0";
inline constexpr const char kProductVersion[] = "0.0.2.0";
inline constexpr const char kProductName[] = "Lockweave Light";
inline constexpr const char kFileDescription[] = "Lockweave Light";
inline constexpr const char kInternalName[] = "lockweave";
inline constexpr const char kCompanyName[] = "Lockweave";
inline constexpr const char kLegalCopyright[] = "© Lockweave";
inline constexpr const char kLegalTrademarks[] = "Lockweave Light is a trademark of Lockweave";

}  // namespace lw::res
