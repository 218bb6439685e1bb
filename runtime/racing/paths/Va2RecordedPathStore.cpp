#include "runtime/racing/paths/Va2RecordedPathStore.h"

Va2RecordedPathStore* Va2RecordedPathStore::s_pInstance = nullptr;

int Va2RecordedPathStore::Create()
{
    if (s_pInstance)
        return 0x10000;
    s_pInstance = new Va2RecordedPathStore();
    return 0;
}

int Va2RecordedPathStore::Destroy()
{
    if (!s_pInstance)
        return 0x10000;
    delete s_pInstance;
    s_pInstance = nullptr;
    return 0;
}
