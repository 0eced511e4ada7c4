// All components of the process, the table that turns handles into them, and the lock over both.
// No client code ever runs under the lock, and no pointer to a component is kept beyond it.
#pragma once

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/properties/internal/Component.h"
#include "platform/properties/internal/ShardedLock.h"

namespace ox::props {

class Tree {
public:
    Tree();

    ShardedLock& lock() { return m_lock; }

    // Null when there is none. findList takes a list's id or the handle of any of its entries.
    Component* findList(CompHandle handle) const {
        const std::size_t number = handle >> kIdShift;
        return number < m_lists.size() ? m_lists[number] : nullptr;
    }
    Component* find(CompHandle handle) const {
        if (handle == kRootHandle) {
            return m_root.get();
        }
        const Component* holder = findList(handle);
        return holder != nullptr ? holder->entry(handle & ~kListIdMask) : nullptr;
    }

    // These answer a Failure when the handle names nothing of the kind.
    Component& component(CompHandle handle) const;
    Component& list(CompHandle handle) const;
    Component& property(CompHandle handle) const;
    Component& method(CompHandle handle) const;
    Component& listById(ListId id) const;

    // A list that is not attached yet.
    ListId keep(std::unique_ptr<Component> list);
    Component& attach(Component& parent, Component& list, std::uint16_t index);
    void erase(Component& component);

    PropCallback* createCallback(Target target);
    void deleteCallback(PropCallback* callback);
    const std::shared_ptr<Target>& callback(PropCallback* callback) const;

    // For the constructor and destructor of a list.
    ListId enlist(Component& list);
    void delist(ListId id);

    // Need no lock.
    std::uint32_t nextStamp();
    std::uint32_t lastStamp() const { return m_stamp.load(std::memory_order_acquire); }

private:
    static constexpr int kIdShift = 16;

    ShardedLock m_lock;
    alignas(64) std::atomic<std::uint32_t> m_stamp = 0;
    // Number 0 stays empty, so that handle 0 is free to mean the root.
    alignas(64) std::vector<Component*> m_lists{nullptr};
    std::deque<ListId> m_freeIds;
    std::map<PropCallback*, std::shared_ptr<Target>> m_callbacks;
    std::map<ListId, std::unique_ptr<Component>> m_unattached;
    std::unique_ptr<Component> m_root;
};

// Made when the library is loaded, so it outlives the static objects of all its clients.
extern Tree g_tree;

inline Tree& tree() {
    return g_tree;
}

struct SharedLock : std::lock_guard<std::mutex> {
    SharedLock() : lock_guard(tree().lock().shardOfThisThread()) {}
};

struct ExclusiveLock : std::lock_guard<ShardedLock> {
    ExclusiveLock() : lock_guard(tree().lock()) {}
};

}  // namespace ox::props
