/*
 * Tallies draws per bound render target in a list that grows as new targets turn up, beside a
 * count of draws the device refused. Both run on until reset_draw_counts clears them, so the
 * readers report what happened since the last reset.
 */
#include "draw_counts.h"

#include <utility>
#include <vector>

#include "host_runtime.h"
#include "json_line.h"

namespace {

std::vector<std::pair<IDirect3DSurface9*, int>> counts;
int failures = 0;

}  // namespace

void reset_draw_counts()
{
    counts.clear();
    failures = 0;
}

HRESULT counted_draw(D3DPRIMITIVETYPE type, UINT start_vertex, UINT primitive_count)
{
    IDirect3DSurface9* target = nullptr;
    if (SUCCEEDED(host.device->GetRenderTarget(0, &target)) && target != nullptr)
        target->Release();  // only the pointer is kept, as a name
    bool found = false;
    for (auto& [surface, count] : counts)
        if (surface == target) {
            ++count;
            found = true;
        }
    // A null target gets an entry like any surface. The tally comes before the draw, so failed
    // draws are in it too.
    if (!found)
        counts.emplace_back(target, 1);
    HRESULT hr = host.device->DrawPrimitive(type, start_vertex, primitive_count);
    if (FAILED(hr))
        ++failures;
    return hr;
}

std::string draw_counts_json()
{
    std::string out = "[";
    for (size_t i = 0; i < counts.size(); ++i)
        out += (i ? ",{\"target\":" : "{\"target\":") + json_hex(u32(counts[i].first)) +
               ",\"count\":" + std::to_string(counts[i].second) + "}";
    return out + "]";
}

int failed_draws()
{
    return failures;
}
