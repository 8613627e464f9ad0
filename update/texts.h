// The update check's user-visible texts, UTF-8.
#pragma once

namespace lw::text {

inline constexpr const char kCaptionUpdate[] = "Обновление";
inline constexpr const char kConnectionError[] = "Ошибка соединения.";
inline constexpr const char kAlreadyLatest[] = "У Вас уже установлена последняя версия программы.";

// Pieces of the offer text, in the order they are joined.
inline constexpr const char kNewerVersionAvailable[] = "Доступна более новая версия программы:";
inline constexpr const char kProductNamePrefix[] = "Lockweave Light ";
inline constexpr const char kChangesHeading[] = "Изменения в программе:";

inline constexpr const char kCheckCaption[] = "Проверка обновлений";
inline constexpr const char kCheckPleaseWait[] = "Идет проверка обновлений, пожалуйста подождите";
inline constexpr const char kCancelButton[] = "Отмена";
inline constexpr const char kDownloadButton[] = "Загрузить";

}  // namespace lw::text
