#pragma once
// The live instances of a level component type, in creation order: the constructor adds,
// the destructor removes, and the race code reads the list.
#include <algorithm>
#include <vector>

template <typename T>
class Va2InstanceList {
public:
    static std::vector<T*>& Get()
    {
        static std::vector<T*> s_list;
        return s_list;
    }
    static void Add(T* p) { Get().push_back(p); }
    static void Remove(T* p)
    {
        std::vector<T*>& list = Get();
        list.erase(std::remove(list.begin(), list.end(), p), list.end());
    }
};
