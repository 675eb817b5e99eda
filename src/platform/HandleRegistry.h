#pragma once
// Objects reached through a number handed out as their handle (message windows,
// wave-out devices). A handle is never 0 and is not handed out again while it is in
// use, so a released handle finds nothing. Any thread.

#include <memory>
#include <mutex>
#include <unordered_map>

namespace peltaro {

template <typename Handle, typename Object>
class THandleRegistry {
public:
    // A handle for an object still to be made; Insert files the object under it.
    Handle Reserve()
    {
        std::lock_guard Lock(FMutex);
        do
            ++FLast;
        while (FLast == 0 || FItems.count(FLast));
        return FLast;
    }
    void Insert(Handle H, std::shared_ptr<Object> Item)
    {
        std::lock_guard Lock(FMutex);
        FItems[H] = std::move(Item);
    }
    Handle Add(std::shared_ptr<Object> Item)
    {
        const Handle H = Reserve();
        Insert(H, std::move(Item));
        return H;
    }
    // Null for a handle that is not in use.
    std::shared_ptr<Object> Find(Handle H) const
    {
        std::lock_guard Lock(FMutex);
        auto It = FItems.find(H);
        return It == FItems.end() ? nullptr : It->second;
    }
    // Unlike Find, never leaves the caller holding the last reference to an object.
    bool Contains(Handle H) const
    {
        std::lock_guard Lock(FMutex);
        return FItems.count(H) != 0;
    }
    // The object taken out, for the caller to let go of outside the registry's lock.
    std::shared_ptr<Object> Remove(Handle H)
    {
        std::lock_guard Lock(FMutex);
        auto It = FItems.find(H);
        if (It == FItems.end())
            return nullptr;
        std::shared_ptr<Object> Item = std::move(It->second);
        FItems.erase(It);
        return Item;
    }

private:
    mutable std::mutex FMutex;
    std::unordered_map<Handle, std::shared_ptr<Object>> FItems;
    Handle FLast = 0;
};

} // namespace peltaro
