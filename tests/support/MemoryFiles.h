#pragma once
// In-memory engine files for the tests of blocks written through a virtual file: what a file
// holds, and a file over given bytes read with or without byte swapping.
#include <cstdint>
#include <vector>

#include "platform/files/MemoryFile.h"

namespace TestSupport {

// The bytes a memory file holds.
inline std::vector<uint8_t> Bytes(const Brenmor::StrongPtr<Brenmor::Core::VirtualFile>& file)
{
    const auto* pMemory = static_cast<const Brenmor::Core::MemoryFile*>(file.Get());
    return std::vector<uint8_t>(pMemory->GetData(), pMemory->GetData() + pMemory->GetSize());
}

inline Brenmor::StrongPtr<Brenmor::Core::VirtualFile> FileOver(const std::vector<uint8_t>& bytes, bool bSwap = false)
{
    Brenmor::StrongPtr<Brenmor::Core::VirtualFile> file(
        new Brenmor::Core::MemoryFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
    file->SetByteSwap(bSwap);
    return file;
}

} // namespace TestSupport
