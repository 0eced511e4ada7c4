#include "platform/properties/internal/Tree.h"

#include "platform/properties/internal/Failure.h"

namespace ox::props {

Tree g_tree;

Tree::Tree() : m_root(std::make_unique<Component>(Component::Kind::List, "Root", CompFlag::ReadWrite)) {
    m_root->becomeRoot();
}

Component& Tree::component(CompHandle handle) const {
    Component* found = find(handle);
    if (found == nullptr) {
        throw Failure{findList(handle) != nullptr ? PropError::ComponentIDInvalid : PropError::InvalidListID};
    }
    return *found;
}

Component& Tree::list(CompHandle handle) const {
    Component& found = component(handle);
    require(found.isList(), PropError::NotAList);
    return found;
}

Component& Tree::property(CompHandle handle) const {
    Component& found = component(handle);
    require(found.kind() == Component::Kind::Property, PropError::NotAProperty);
    return found;
}

Component& Tree::method(CompHandle handle) const {
    Component& found = component(handle);
    require(found.kind() == Component::Kind::Method, PropError::NotAMethod);
    return found;
}

Component& Tree::listById(ListId id) const {
    Component* found = findList(id);
    require(found != nullptr, PropError::InvalidListID);
    return *found;
}

ListId Tree::keep(std::unique_ptr<Component> list) {
    const ListId id = list->listId();
    m_unattached.emplace(id, std::move(list));
    return id;
}

Component& Tree::attach(Component& parent, Component& list, std::uint16_t index) {
    auto node = m_unattached.extract(list.listId());
    require(!node.empty(), PropError::ComponentHasOwnerAlready);
    try {
        return parent.insert(std::move(node.mapped()), index);
    } catch (...) {
        if (node.mapped()) {
            m_unattached.insert(std::move(node));
        }
        throw;
    }
}

void Tree::erase(Component& component) {
    require(&component != m_root.get(), PropError::UnsupportedOperation);
    if (component.owner() != nullptr) {
        component.owner()->erase(component);
    } else {
        m_unattached.erase(component.listId());
    }
}

PropCallback* Tree::createCallback(Target target) {
    auto shared = std::make_shared<Target>(std::move(target));
    auto* key = reinterpret_cast<PropCallback*>(shared.get());
    m_callbacks.emplace(key, std::move(shared));
    return key;
}

void Tree::deleteCallback(PropCallback* callback) {
    require(m_callbacks.erase(callback) != 0, PropError::InvalidInputParameter);
}

const std::shared_ptr<Target>& Tree::callback(PropCallback* callback) const {
    const auto found = m_callbacks.find(callback);
    require(found != m_callbacks.end(), PropError::InvalidInputParameter);
    return found->second;
}

// An id is used again as late as possible, so that stale handles keep failing.
ListId Tree::enlist(Component& list) {
    if (m_lists.size() < (kInvalidHandle >> kIdShift)) {
        m_lists.push_back(&list);
        return static_cast<ListId>(m_lists.size() - 1) << kIdShift;
    }
    require(!m_freeIds.empty(), PropError::InvalidListID);
    const ListId id = m_freeIds.front();
    m_freeIds.pop_front();
    m_lists[id >> kIdShift] = &list;
    return id;
}

void Tree::delist(ListId id) {
    m_lists[id >> kIdShift] = nullptr;
    m_freeIds.push_back(id);
}

// Clients use 0 and all ones for "never seen".
std::uint32_t Tree::nextStamp() {
    std::uint32_t stamp = 0;
    while (stamp == 0 || stamp == ~std::uint32_t{0}) {
        stamp = m_stamp.fetch_add(1, std::memory_order_acq_rel) + 1;
    }
    return stamp;
}

}  // namespace ox::props
