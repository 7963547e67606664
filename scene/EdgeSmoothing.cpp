/*
 * Copies the part of the drawn picture that bounds the given rectangles into a texture, then draws
 * the shader over the rectangles so that smoothed colours land back where the picture was read.
 * The copy is what lets the pass read neighbours while it overwrites them. The texture and the
 * shader quad are made on the first apply and kept for later calls; the texture's storage is
 * allocated again when the viewport changes size. After releaseGraphicsResources the next apply
 * builds the graphics side anew.
 */
#include "EdgeSmoothing.h"

#include <algorithm>

#include <vtkFXAAOptions.h>
#include <vtkOpenGLQuadHelper.h>
#include <vtkOpenGLRenderWindow.h>
#include <vtkOpenGLRenderer.h>
#include <vtkOpenGLShaderCache.h>
#include <vtkOpenGLState.h>
#include <vtkShaderProgram.h>
#include <vtkTextureObject.h>
#include <vtk_glew.h>

namespace {
// Texel (0, 0) of the picture is the window pixel origin; rows go up.
// Neighbours are named as in a picture stored bottom-up: "north" is the
// row below. Only the area smoothed is copied into the picture: reads
// past its edge repeat its edge, which is background, as is all that lies
// beyond it (or, at the viewport's edge, the edge VTK's filter repeats).
const char* const fragmentShader = R"(//VTK::System::Dec
//VTK::Output::Dec

in vec2 texCoord;
uniform sampler2D picture;
uniform ivec2 origin;
uniform ivec2 firstTexel;
uniform ivec2 lastTexel;
uniform vec2 texelSize;
uniform float relativeContrastThreshold;
uniform float hardContrastThreshold;
uniform float subpixelBlendLimit;
uniform float subpixelContrastThreshold;
uniform int endpointSearchIterations;

ivec2 here;

float luma(vec3 rgb)
{
  return dot(rgb, vec3(0.299, 0.587, 0.114));
}

vec3 rgbAt(ivec2 texel)
{
  return texelFetch(picture, clamp(texel, firstTexel, lastTexel), 0).rgb;
}

float lumaAt(ivec2 texel)
{
  return luma(rgbAt(texel));
}

void main()
{
  here = ivec2(gl_FragCoord.xy) - origin;
  vec3 rgbC = rgbAt(here);
  vec3 rgbN = rgbAt(here + ivec2(0, -1));
  vec3 rgbS = rgbAt(here + ivec2(0, 1));
  vec3 rgbW = rgbAt(here + ivec2(-1, 0));
  vec3 rgbE = rgbAt(here + ivec2(1, 0));
  float lumC = luma(rgbC);
  float lumN = luma(rgbN);
  float lumS = luma(rgbS);
  float lumW = luma(rgbW);
  float lumE = luma(rgbE);
  float lumMin = min(lumC, min(min(lumN, lumS), min(lumW, lumE)));
  float lumMax = max(lumC, max(max(lumN, lumS), max(lumW, lumE)));
  float lumRange = lumMax - lumMin;

  // Too little contrast to smooth: the pixel stays as drawn, and a group
  // of such pixels ends here.
  if (lumRange < max(hardContrastThreshold, relativeContrastThreshold * lumMax))
    discard;

  vec3 rgbNE = rgbAt(here + ivec2(1, -1));
  vec3 rgbSE = rgbAt(here + ivec2(1, 1));
  vec3 rgbNW = rgbAt(here + ivec2(-1, -1));
  vec3 rgbSW = rgbAt(here + ivec2(-1, 1));
  float lumNE = luma(rgbNE);
  float lumSE = luma(rgbSE);
  float lumNW = luma(rgbNW);
  float lumSW = luma(rgbSW);
  float lumNS = lumN + lumS;
  float lumWE = lumW + lumE;
  float lumNWNE = lumNW + lumNE;
  float lumSWSE = lumSW + lumSE;
  float lumNWSW = lumNW + lumSW;
  float lumNESE = lumNE + lumSE;

  // A pixel standing out from its four neighbours is blended towards the
  // average of its 3 x 3 block.
  float blendSub = max(0.0, abs(0.25 * (lumNS + lumWE) - lumC) / lumRange - subpixelContrastThreshold);
  blendSub = min(subpixelBlendLimit, blendSub * (1.0 / (1.0 - subpixelContrastThreshold)));
  vec3 rgbSub = (1.0 / 9.0) * (rgbNW + rgbN + rgbNE + rgbW + rgbC + rgbE + rgbSW + rgbS + rgbSE);

  // The edge runs along the rows when the luminosity changes more from
  // row to row than from column to column.
  float edgeVert = ((2.0 * abs(-2.0 * lumC + lumWE) + abs(-2.0 * lumN + lumNWNE)) + abs(-2.0 * lumS + lumSWSE)) / 12.0;
  float edgeHorz = ((2.0 * abs(-2.0 * lumC + lumNS) + abs(-2.0 * lumW + lumNWSW)) + abs(-2.0 * lumE + lumNESE)) / 12.0;
  bool horzSpan = edgeHorz >= edgeVert;

  // Across the edge: the neighbour that differs most from this pixel.
  float lumHC = horzSpan ? lumN : lumW;
  float lumOther = horzSpan ? lumS : lumE;
  ivec2 across = horzSpan ? ivec2(0, -1) : ivec2(-1, 0);
  if (abs(lumC - lumHC) < abs(lumC - lumOther))
  {
    lumHC = lumOther;
    across = -across;
  }

  // Along the edge, both ways, until a sample of this pixel's row is
  // closer to the other side or one of the other row is closer to this
  // side: the edge's ends.
  ivec2 along = horzSpan ? ivec2(1, 0) : ivec2(0, 1);
  ivec2 acrossPos = here + across;
  float lumHCN, lumHCP, lumCN, lumCP;
  bool doneN = false;
  bool doneP = false;
  int stepsN = 1;
  int stepsP = 1;
  for (int i = 0; i < endpointSearchIterations; ++i)
  {
    if (!doneN)
    {
      lumHCN = lumaAt(acrossPos - stepsN * along);
      lumCN = lumaAt(here - stepsN * along);
    }
    if (!doneP)
    {
      lumHCP = lumaAt(acrossPos + stepsP * along);
      lumCP = lumaAt(here + stepsP * along);
    }
    doneN = doneN || abs(lumHCN - lumHC) > abs(lumHCN - lumC) || abs(lumCN - lumC) > abs(lumCN - lumHC);
    doneP = doneP || abs(lumHCP - lumHC) > abs(lumHCP - lumC) || abs(lumCP - lumC) > abs(lumCP - lumHC);
    if (doneN && doneP)
      break;
    if (!doneN)
      ++stepsN;
    if (!doneP)
      ++stepsP;
  }

  // Near the end where this pixel's row turns to the other side's shade,
  // the pixel is read again shifted across the edge, the more the nearer
  // that end is.
  float dstN = float(stepsN);
  float dstP = float(stepsP);
  bool nearestIsN = dstN < dstP;
  float lumCNear = nearestIsN ? lumCN : lumCP;
  bool needEdgeAA = abs(lumCNear - lumHC) < abs(lumCNear - lumC);
  float pixelOffset = min(dstN, dstP) * (-1.0 / (dstN + dstP)) + 0.5;
  vec3 rgbEdge = rgbC;
  if (needEdgeAA)
  {
    vec2 at = texCoord + pixelOffset * vec2(across) * texelSize;
    at = clamp(at, (vec2(firstTexel) + 0.5) * texelSize, (vec2(lastTexel) + 0.5) * texelSize);
    rgbEdge = texture(picture, at).rgb;
  }

  gl_FragData[0] = vec4(mix(rgbEdge, rgbSub, blendSub), 1.0);
}
)";
}

// Defined here rather than in the header because the unique_ptr member needs vtkOpenGLQuadHelper
// as a complete type, which the header only declares.
EdgeSmoothing::EdgeSmoothing() = default;

EdgeSmoothing::~EdgeSmoothing()
{
  // The texture object is a plain pointer holding the reference that New() gave, so it has to be
  // given back by hand; it is null when apply never got as far as making it.
  if (picture)
    picture->Delete();
}

// Works on whatever framebuffer is bound: the renderer's picture must already be in it, with the
// window's OpenGL context current, since both the copy below and the final draw go there.
void EdgeSmoothing::apply(vtkOpenGLRenderer* renderer, vtkFXAAOptions* options, const std::vector<PixelRect>& rects)
{
  if (rects.empty())
    return;
  // The bounding rectangle of the list. Rectangles (10, 20)-(50, 60) and (40, 10)-(90, 30) give
  // (10, 10)-(90, 60). Starting from the first one, not from a default PixelRect, keeps pixel (0,
  // 0) from being pulled in.
  PixelRect area = rects.front();
  for (const PixelRect& r : rects)
    area = {std::min(area.x0, r.x0), std::min(area.y0, r.y0), std::max(area.x1, r.x1), std::max(area.y1, r.y1)};
  auto* window = static_cast<vtkOpenGLRenderWindow*>(renderer->GetRenderWindow());
  vtkOpenGLState* state = window->GetState();
  int width, height, x, y;
  // x and y are the viewport's lower-left corner in window pixels. The rectangles are in window
  // pixels and the texture starts at the viewport's corner, so x and y are subtracted wherever one
  // is turned into the other.
  renderer->GetTiledSizeAndOrigin(&width, &height, &x, &y);

  if (!picture) {
    picture = vtkTextureObject::New();
    picture->SetContext(window);
    picture->SetMinificationFilter(vtkTextureObject::Linear);
    picture->SetMagnificationFilter(vtkTextureObject::Linear);
    picture->SetWrapS(vtkTextureObject::ClampToEdge);
    picture->SetWrapT(vtkTextureObject::ClampToEdge);
  }
  // There is no handle on the first call and after a release. Otherwise the storage is reused from
  // picture to picture while the viewport keeps its size.
  if (!picture->GetHandle() || picture->GetWidth() != unsigned(width) || picture->GetHeight() != unsigned(height))
    picture->Allocate2D(width, height, 4, VTK_UNSIGNED_CHAR);
  // Into the texels of the area only (VTK's CopyFromFrameBuffer copies
  // from the texture's first texel).
  picture->Activate();
  // The first pair of numbers is the target texel, the second the source pixel in the window. With
  // the viewport at (100, 0) and an area of (140, 30)-(300, 90), 160 x 60 pixels go to the texels
  // from (40, 30).
  glCopyTexSubImage2D(GL_TEXTURE_2D, 0, area.x0 - x, area.y0 - y, area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0);

  // Making the quad also builds its program and makes it current. On later calls that has to be
  // asked for, because other drawing has used its own programs since and the uniforms below go to
  // the current one.
  if (!quad)
    quad = std::make_unique<vtkOpenGLQuadHelper>(window, nullptr, fragmentShader, "");
  else
    window->GetShaderCache()->ReadyShaderProgram(quad->Program);
  vtkShaderProgram* program = quad->Program;
  // Without a program the picture stays as it was drawn; the texture unit taken by Activate is
  // still given back.
  if (!program) {
    picture->Deactivate();
    return;
  }

  program->SetUniformi("picture", picture->GetTextureUnit());
  const int origin[2] = {x, y};
  const int firstTexel[2] = {area.x0 - x, area.y0 - y};
  // The shader clamps to this texel inclusively, while x1 and y1 lie past the end, hence the 1
  // taken off. An area from x = 140 to 300 in a viewport at 100 gives first texel 40 and last
  // texel 199.
  const int lastTexel[2] = {area.x1 - 1 - x, area.y1 - 1 - y};
  // Measured over the whole viewport, not the area, because the quad's texture coordinates run
  // from 0 to 1 over the full texture.
  const float texelSize[2] = {1.f / width, 1.f / height};
  program->SetUniform2i("origin", origin);
  program->SetUniform2i("firstTexel", firstTexel);
  program->SetUniform2i("lastTexel", lastTexel);
  program->SetUniform2f("texelSize", texelSize);
  program->SetUniformf("relativeContrastThreshold", options->GetRelativeContrastThreshold());
  program->SetUniformf("hardContrastThreshold", options->GetHardContrastThreshold());
  program->SetUniformf("subpixelBlendLimit", options->GetSubpixelBlendLimit());
  program->SetUniformf("subpixelContrastThreshold", options->GetSubpixelContrastThreshold());
  program->SetUniformi("endpointSearchIterations", options->GetEndpointSearchIterations());

  // These scoped objects put the caller's settings back when the function returns, so the changes
  // below do not leak into later drawing.
  vtkOpenGLState::ScopedglEnableDisable blend(state, GL_BLEND);
  vtkOpenGLState::ScopedglEnableDisable depthTest(state, GL_DEPTH_TEST);
  vtkOpenGLState::ScopedglEnableDisable scissorTest(state, GL_SCISSOR_TEST);
  vtkOpenGLState::ScopedglScissor scissor(state);
  // Blending would mix the smoothed colour with the jagged one beneath it, and the depth test
  // could reject the quad behind what is already drawn.
  state->vtkglDisable(GL_BLEND);
  state->vtkglDisable(GL_DEPTH_TEST);
  state->vtkglEnable(GL_SCISSOR_TEST);
  // The quad spans the viewport each time and the scissor cuts it down to one rectangle. The
  // shader reads the copy, not the framebuffer, so the result of one rectangle does not depend on
  // those drawn before it.
  for (const PixelRect& r : rects) {
    state->vtkglScissor(r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0);
    quad->Render();
  }
  picture->Deactivate();
}

void EdgeSmoothing::releaseGraphicsResources(vtkWindow* window)
{
  // The quad's graphics resources go first, while the window is at hand, and then the quad itself,
  // so that apply builds a new one.
  if (quad)
    quad->ReleaseGraphicsResources(window);
  quad.reset();
  // The texture object survives with its filter and wrap settings; losing its handle is what makes
  // apply allocate again.
  if (picture)
    picture->ReleaseGraphicsResources(window);
}
