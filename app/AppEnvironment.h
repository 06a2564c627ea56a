// The application's settings: every stored value of the program and the data folders.
//
// Each accessor opens its key, reads or writes one group of values, closes the key and says
// whether it succeeded. Nothing is cached and no accessor supplies a default, with one
// exception: a data root that is not stored is the user's data folder, so that the program
// starts on a machine where nobody has set one. Defaults and ranges of the other values belong
// to the windows that own them. A failed read leaves the caller's variable as it was.
//
// Keys: "Software\Tarn Corporation\Lectoria" in the machine scope holds the data root and the
// store's addresses; its subkey "KOVA-PC1" holds the support site in the machine scope, and the
// window and reader values and the card-slot pair in the user's scope (platform/Registry.h); a
// card-slot pair in the machine scope is the preset of a user who has not chosen.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CBookShelf;
class CKVFBookmark;
class IBookManagementFacade;
class IBookWindows;
struct tag_MgrContentsTbl;

// Reader flags, stored one value each as 0xFFFFFFFF (on) or 0 (off).
enum : DWORD {
    READER_FLAG_ZOOMING = 0x01, // partial-zoom view
    READER_FLAG_WAITING_SIGN = 0x02, // key-wait sign shown
    READER_FLAG_PANEL_INVISIBLE = 0x04, // control panel hidden
    READER_FLAG_ANTIALIASING = 0x08, // antialiased text
    READER_FLAG_SIMILAR_RESIZE = 0x10, // proportional enlargement of the display area
};

class CAppEnvironment {
public:
    static CAppEnvironment* Instance();

    // The data tree. Each creates the folders it names, ignoring failures, and always gives a
    // path: data root + "/Tarn Corporation/Lectoria" (the program's own folder when no data
    // root can be had at all), then "/DATA", then "/DATA/DOWNLOAD".
    void GetAppDataFolder(CString& folder);
    void GetDataFolder(CString& folder);
    void GetDownloadFolder(CString& folder);

    // RootDataPath in native form; when none (or an empty one) is stored, the user's data
    // folder (created).
    BOOL ReadRootDataPath(CString& path);
    // TRUE when the data root reads and names an existing folder.
    BOOL CheckRootDataPath();

    // The store's address, under which the books of a download ticket lie.
    BOOL GetStoreUrl(CString& url);
    BOOL GetServiceTopUrl(CString& url);
    BOOL GetServiceRegistrationUrl(CString& url);
    BOOL GetSupportSiteUrl(CString& url);

    // Both values of the card-slot pair: TRUE only when both were read (or written). Each value
    // is the user's, else the machine's; writing goes to the user's scope.
    BOOL GetCardSlotSettings(DWORD* option, DWORD* letter);
    BOOL SetCardSlotSettings(DWORD option, DWORD letter);

    BOOL GetMainFramePlacement(WINDOWPLACEMENT* placement);
    BOOL SetMainFramePlacement(const WINDOWPLACEMENT* placement);

    BOOL GetBookListSortKey(DWORD* key);
    BOOL SetBookListSortKey(DWORD key);
    BOOL GetBookListTopIndex(DWORD* index);
    BOOL SetBookListTopIndex(DWORD index);
    BOOL GetBookListOpenedIndex(DWORD* index);
    BOOL SetBookListOpenedIndex(DWORD index);

    // The reader flags selected by mask: each value read sets or clears its bit; a value that
    // cannot be read leaves its bit and makes the result FALSE, the others are still read.
    BOOL ReadReaderFlags(DWORD* flags, DWORD mask);
    // Writes the flags selected by mask; TRUE only when every write succeeded.
    BOOL WriteReaderFlags(DWORD flags, DWORD mask);

    // The book management facade (app/BookManagement.h); null until the program installs it.
    IBookManagementFacade* GetFacade() { return m_facade; }
    // The program installs its facade and its book windows; both stay the program's.
    void SetFacade(IBookManagementFacade* facade) { m_facade = facade; }
    void SetBookWindows(IBookWindows* windows) { m_bookWindows = windows; }

    // Makes the record of the shelf the facade's current book and opens the reader window on its
    // file, at startAt (the caller's, read only during the call) or at the cover page when null.
    // FALSE when it could not be opened: the current book is cleared again and the program has
    // said why. Without a facade or book windows installed, or while a book is open, FALSE and
    // nothing else.
    BOOL OpenBook(tag_MgrContentsTbl* record, CBookShelf* shelf, CKVFBookmark* startAt);
    // Clears the current book and shows the bookshelf again.
    void CloseBook();

private:
    CAppEnvironment() = default;
    CAppEnvironment(const CAppEnvironment&) = delete;
    CAppEnvironment& operator=(const CAppEnvironment&) = delete;

    IBookManagementFacade* m_facade = nullptr;
    IBookWindows* m_bookWindows = nullptr;
};
