#pragma once

#include <type_traits>
#include <typeinfo>

// dynamic_cast with the common case first: an object of exactly the type `Likely` (by default
// the type asked for) converts without the run-time search through its class's bases, which
// the per-object frame walks would otherwise pay for every object. Anything else takes the
// dynamic_cast, so the answer is always the dynamic_cast's.
template <class To, class Likely = std::remove_const_t<To>, class From>
To* ExactFirstCast(From* object)
{
    using Exact = std::conditional_t<std::is_const_v<From>, const Likely, Likely>;
    if (object && typeid(*object) == typeid(Likely))
        return static_cast<Exact*>(object);
    return dynamic_cast<To*>(object);
}
