#include "scanning/attach/ModuleSource.h"

#include <algorithm>

namespace quorbis {

ModuleSource::ModuleSource(const QString &fileName) : m_source(fileName)
{
    const QByteArrayView bytes = m_source.MapAll();
    if (bytes.isEmpty())
        return;
    m_module.reset(openmpt_module_create_from_memory2(bytes.data(), static_cast<std::size_t>(bytes.size()),
        openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr));
    // A module loaded from a file cut meanwhile holds zeroes for the lost part.
    if (!m_source.Intact())
        m_module.reset();
    if (m_module)
        openmpt_module_set_render_param(m_module.get(), OPENMPT_MODULE_RENDER_STEREOSEPARATION_PERCENT, 0);
}

qsizetype ModuleSource::Read(float *target, qsizetype count)
{
    m_stereo.resize(static_cast<std::size_t>(count) * 2);
    // libopenmpt renders until the song ends (repeat count 0), then returns 0.
    const std::size_t got = openmpt_module_read_interleaved_float_stereo(
        m_module.get(), PreviewSampleRate, static_cast<std::size_t>(count), m_stereo.data());
    for (std::size_t i = 0; i < got; ++i)
        target[i] = static_cast<float>((m_stereo[2 * i] + m_stereo[2 * i + 1]) * PreviewScale);
    return static_cast<qsizetype>(got);
}

} // namespace quorbis
