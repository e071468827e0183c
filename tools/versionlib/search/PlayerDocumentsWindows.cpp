#include "search/PlayerDocuments.h"

#include "language/Translate.h"
#include "util/UniqueHandle.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace versionlib
{
// The known folder, not %USERPROFILE%\Documents: a Documents folder moved into OneDrive or to
// another drive is found there.
documents_folders documents_for(const std::filesystem::path&)
{
    documents_folders found;
    unique_cotaskmem_string folder;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, folder.put());
    if (FAILED(result) || !folder)
    {
        found.unknown = say("Windows does not tell where the Documents folder is (error {:#010x})",
                            static_cast<unsigned long>(result));
        return found;
    }
    found.game = std::filesystem::path(folder.get());
    return found;
}
} // namespace versionlib
