// The forwarders to the source callbacks.
#include "scrapbook/ScrapSource.h"

namespace {

const ScrapSourceCallbacks* g_table = nullptr;

} // namespace

void ScrapRegisterSourceCallbacks(const ScrapSourceCallbacks* table) { g_table = table; }

int ScrapSourceCheckObject(DWORD objectId) { return g_table ? g_table->checkObject(objectId) : -1; }

tagQBObjInfoSet* ScrapSourceOpenObject(DWORD objectId) { return g_table ? g_table->openObject(objectId) : nullptr; }

int ScrapSourceReadBytes(tagQBObjInfoSet* record, DWORD offset, DWORD length, void* destination)
{
    return g_table ? g_table->readBytes(record, offset, length, destination) : -1;
}

int ScrapSourceReleaseObject(tagQBObjInfoSet* record) { return g_table ? g_table->releaseObject(record) : -1; }

WORD ScrapSourceGetKeyWord() { return g_table ? g_table->getKeyWord() : 0; }
